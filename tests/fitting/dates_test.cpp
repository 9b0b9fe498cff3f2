// Dates as people write them: each form read to its day number, numbers
// with the year last read in the order asked, impossible dates told from
// text, and the form named as the fit's report names it.
#include <string>

#include <gtest/gtest.h>

#include "brelvik/fitting/dates.h"

namespace brelvik::fitting {
namespace {

// 1998-06-12 is day 10389 since 1970-01-01.
constexpr double kJune12 = 10389.0;

TEST(Dates, EachFormReadsToItsDayNumber)
{
    const struct {
        const char* text;
        DayOrder order;
        double days;
        const char* form;
    } cases[] = {
        {"1998-06-12", DayOrder::Unknown, kJune12, "YYYY-MM-DD"},
        {"1998-06-12T18:00", DayOrder::Unknown, kJune12 + 0.75, "YYYY-MM-DD hh:mm"},
        {"1998-06-12 18:00:00.5+02:00", DayOrder::Unknown, kJune12 + (18 * 3600 + 0.5) / 86400.0,
         "YYYY-MM-DD hh:mm zone"},
        {"1998-06-12T06:00:00Z", DayOrder::Unknown, kJune12 + 0.25, "YYYY-MM-DD hh:mm zone"},
        {"1998/06/12", DayOrder::Unknown, kJune12, "YYYY/MM/DD"},
        {"1998/6/12", DayOrder::Unknown, kJune12, "YYYY/MM/DD"},
        {"12/06/1998", DayOrder::DayFirst, kJune12, "DD/MM/YYYY"},
        {"06/12/1998", DayOrder::MonthFirst, kJune12, "MM/DD/YYYY"},
        {"6/12/98", DayOrder::MonthFirst, kJune12, "MM/DD/YYYY"},
        {"6/12/1998 6:00 PM", DayOrder::MonthFirst, kJune12 + 0.75, "MM/DD/YYYY hh:mm"},
        {"6/12/1998 12:00 AM", DayOrder::MonthFirst, kJune12, "MM/DD/YYYY hh:mm"},
        {"12.06.1998", DayOrder::Unknown, kJune12, "DD.MM.YYYY"},      // dots: day first unless the data say
        {"13/06/1998", DayOrder::Unknown, kJune12 + 1, "DD/MM/YYYY"},  // a first part above 12 decides
        {"06/13/1998", DayOrder::Unknown, kJune12 + 1, "MM/DD/YYYY"},
        {"Jun 12 1998", DayOrder::Unknown, kJune12, "Mon DD YYYY"},
        {"June 12, 1998", DayOrder::Unknown, kJune12, "Mon DD YYYY"},
        {"jun-12-1998", DayOrder::Unknown, kJune12, "Mon DD YYYY"},
        {"12 June 1998", DayOrder::Unknown, kJune12, "DD Mon YYYY"},
        {"12-Jun-98", DayOrder::Unknown, kJune12, "DD Mon YYYY"},
        {"Fri, 12 Jun 1998 18:00:00 GMT", DayOrder::Unknown, kJune12 + 0.75, "DD Mon YYYY hh:mm zone"},
        {"Friday 12 June 1998", DayOrder::Unknown, kJune12, "DD Mon YYYY"},
        {"12 Sept 1998", DayOrder::Unknown, kJune12 + 92, "DD Mon YYYY"},
        {"Jun 12 1998 10:00 PM UTC+2", DayOrder::Unknown, kJune12 + 22.0 / 24.0, "Mon DD YYYY hh:mm zone"},
        {"2000-02-29", DayOrder::Unknown, 11016.0, "YYYY-MM-DD"},
        {"1998-06-12 24:00", DayOrder::Unknown, kJune12 + 1, "YYYY-MM-DD hh:mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DateText date = ReadDate(c.text, c.order);
        ASSERT_TRUE(date.exists);
        EXPECT_DOUBLE_EQ(c.days, date.days);
        EXPECT_EQ(c.form, DateFormName(date, c.order));
    }
}

// Text of a date's form whose date does not exist is an impossible date,
// said as such; other text is no date at all.
TEST(Dates, ImpossibleDatesAreToldFromText)
{
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"2020-02-31", "is no date: February 2020 has 29 days"},
        {"2019-02-29", "is no date: February 2019 has 28 days"},
        {"1900-02-29", "is no date: February 1900 has 28 days"},
        {"2020-13-01", "is no date: there is no month 13"},
        {"31/06/2020", "is no date: June 2020 has 30 days"},
        {"2020-06-12 25:00", "is no date: the time of day does not exist"},
        {"2020-06-12 10:61", "is no date: the time of day does not exist"},
        {"2020-06-12 13:00 PM", "is no date: the time of day does not exist"},
        {"Jun 31 2020", "is no date: June 2020 has 30 days"},
        {"north", "is not a date"},
        {"1.2.10", "is not a date"},  // a version: two-digit years only with slashes
        {"2020-06-12x", "is not a date"},
        {"12 06 1998", "is not a date"},
        {"Jun 12", "is not a date"},
        {"2020-06-12T", "is not a date"},
        {"3/4", "is not a date"},
        {"1998-06-123", "is not a date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double days = -1.0;
        EXPECT_FALSE(ParseDate(c.text, days));
        EXPECT_EQ(-1.0, days);
        EXPECT_EQ(c.why, WhyNoDate(c.text, DayOrder::Unknown));
    }
}

}  // namespace
}  // namespace brelvik::fitting
