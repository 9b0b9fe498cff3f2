#pragma once

// Dates as people write them, as a model takes them: the day number of a
// date's text, what form the text had (for the fit's report, and so that a
// column's numeric dates are read day first or month first alike in every
// row), and the three features (the trend in years, the season as sine and
// cosine) that enter the network.
//
// The forms read, each optionally after a weekday ("Fri, 12 Jun 1998") and
// before a time ("T12:30", " 12:30:05.25", " 10:30 PM") and a zone ("Z",
// "+02:00", "-0500", " UTC"; the zone is not applied: dates are compared as
// written):
// - year first: 1998-06-12 (ISO 8601), 1998/06/12, 1998.6.12;
// - numbers with the year last: 12/06/1998, 6/12/98, 12.06.1998, 12-06-1998,
//   day first or month first as the column's DayOrder says (two-digit years
//   with slashes only: "1.2.10" is a version, not a date);
// - a month's English name or its first three letters (any case, "Sept"
//   too): Jun 12 1998, June 12, 1998, 12 June 1998, 12-Jun-1998, 12-Jun-98.
// A two-digit year is 1969 to 2068 (as POSIX reads %y). Text of one of these
// forms whose date does not exist (2020-02-31, 13/13/2020, 24:30) is an
// impossible date: a mistake to name, not text.

#include <cstdint>
#include <string>
#include <string_view>

namespace brelvik::fitting {

// How a column's dates of numbers with the year last put the day and the month.
enum class DayOrder : std::uint8_t {
    Unknown,     // not decided: 12/06/1998 reads month first with '/', day first with '.' and '-'
    DayFirst,    // 12/06/1998 is 12 June
    MonthFirst,  // 06/12/1998 is 12 June
};

// The form of a date's text.
enum class DateForm : std::uint8_t {
    None,        // not a date
    Iso,         // 1998-06-12
    YearFirst,   // 1998/06/12, 1998.6.12
    Numbers,     // 12/06/1998: the order is the column's
    MonthFirst,  // Jun 12 1998
    DayFirst,    // 12 June 1998, 12-Jun-1998
};

// What a date's text was found to be.
struct DateText {
    DateForm form = DateForm::None;
    bool exists = false;  // the date and time exist (not 2020-02-31); days is set only then
    double days = 0.0;    // since 1970-01-01, the time of day a fraction
    // Numbers: the two numbers before the year and the character between them.
    int first = 0;
    int second = 0;
    char separator = 0;
    bool time = false;  // a time of day follows
    bool zone = false;  // and a zone
    // The year, month and day as read (a month of 13 too), for messages.
    int year = 0;
    int month = 0;
    int day = 0;
};

// Reads `text` as a date, numbers with the year last in `order`.
DateText ReadDate(std::string_view text, DayOrder order = DayOrder::Unknown);

// Days since 1970-01-01 of a date in one of the forms above, the time of day
// a fraction; false when `text` is no date or one that does not exist.
bool ParseDate(std::string_view text, double& days, DayOrder order = DayOrder::Unknown);

// The form as the fit's report names it: "YYYY-MM-DD", "DD/MM/YYYY",
// "Mon DD YYYY", with " hh:mm" and " zone" where the text has them.
std::string DateFormName(const DateText& date, DayOrder order);

// Why `text` is no date, for messages after the cell: "is not a date", or
// for text of a date's form "is no date: February 2020 has 29 days".
std::string WhyNoDate(std::string_view text, DayOrder order);

// The order the text's numbers give the day and the month in, as read.
DayOrder OrderRead(const DateText& date, DayOrder order);

// A date's three features before scaling: years since `origin`, and the
// sine and cosine of the fraction of the year gone by.
void DateFeatures(double days, double origin, double features[3]);

}  // namespace brelvik::fitting
