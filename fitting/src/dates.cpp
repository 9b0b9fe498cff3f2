// Dates as people write them (the forms are listed in dates.h): the text is
// read left to right by a small cursor, the date part by its form, then a
// time and a zone; then the date is checked to exist. Parsing is by hand,
// not by a library, so that it is the same in every locale, and so that a
// text of a date's form whose date does not exist can be told from text.

#include "brelvik/fitting/dates.h"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

namespace brelvik::fitting {
namespace {

// The mean length of a Gregorian year in days: the season's period.
constexpr double kYear = 365.2425;

constexpr std::array<std::string_view, 12> kMonths = {"january",   "february", "march",    "april",
                                                      "may",       "june",     "july",     "august",
                                                      "september", "october",  "november", "december"};
constexpr std::array<std::string_view, 7> kWeekdays = {"monday", "tuesday",  "wednesday", "thursday",
                                                       "friday", "saturday", "sunday"};

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

bool Letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A cursor over the text.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool End() const { return at >= text.size(); }
    char Peek() const { return End() ? '\0' : text[at]; }
    bool Take(char c)
    {
        if (Peek() != c) {
            return false;
        }
        ++at;
        return true;
    }
    std::size_t Spaces()
    {
        const std::size_t from = at;
        while (Peek() == ' ') {
            ++at;
        }
        return at - from;
    }
    // Up to `most` digits, at least `least`: their value, or -1.
    int Number(std::size_t least, std::size_t most)
    {
        std::size_t count = 0;
        int value = 0;
        while (count < most && Digit(Peek())) {
            value = value * 10 + (text[at++] - '0');
            ++count;
        }
        if (count < least || Digit(Peek())) {
            at -= count;
            return -1;
        }
        return value;
    }
    std::string Word()
    {
        std::string word;
        while (Letter(Peek())) {
            word += char(std::tolower(static_cast<unsigned char>(text[at++])));
        }
        return word;
    }
};

// A month's number from its name or its first three letters ("sept" too); 0 for none.
int MonthOf(const std::string& word)
{
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
        if (word.size() >= 3 &&
            (kMonths[m] == word || (word.size() == 3 && kMonths[m].starts_with(word)) || (m == 8 && word == "sept"))) {
            return int(m) + 1;
        }
    }
    return 0;
}

bool Weekday(const std::string& word)
{
    for (const std::string_view day : kWeekdays) {
        if (word.size() >= 3 && (day == word || (word.size() == 3 && day.starts_with(word)))) {
            return true;
        }
    }
    return false;
}

// A two-digit year as POSIX reads %y.
int FullYear(int year, std::size_t digits)
{
    return digits > 2 ? year : year < 69 ? 2000 + year : 1900 + year;
}

bool Leap(long long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(long long year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date part: its form, and year, month and day as written (unchecked).
struct Parts {
    int year = -1;
    int month = -1;
    int day = -1;
};

// 1998-06-12, 1998/6/12, 12/06/1998, 12-Jun-1998: numbers first.
bool NumbersFirst(Cursor& in, DateText& date, Parts& parts, DayOrder order)
{
    const std::size_t start = in.at;
    const int lead = in.Number(1, 4);
    const std::size_t leadDigits = in.at - start;
    const char separator = in.Peek();
    if (lead < 0 || (separator != '-' && separator != '/' && separator != '.' && separator != ' ')) {
        return false;
    }
    ++in.at;
    if (leadDigits == 4) {  // year first
        parts.year = lead;
        parts.month = in.Number(1, 2);
        if (separator == ' ' || parts.month < 0 || !in.Take(separator) || (parts.day = in.Number(1, 2)) < 0) {
            return false;
        }
        date.form = separator == '-' && in.at - start == 10 ? DateForm::Iso : DateForm::YearFirst;
        return true;
    }
    if (leadDigits > 2) {
        return false;
    }
    if (Letter(in.Peek())) {  // 12 June 1998, 12-Jun-1998
        parts.day = lead;
        parts.month = MonthOf(in.Word());
        if (parts.month == 0 || !(in.Take(separator) || in.Take(',') || in.Spaces() > 0)) {
            return false;
        }
        in.Spaces();
        const std::size_t from = in.at;
        const int year = in.Number(2, 4);
        parts.year = FullYear(year, in.at - from);
        date.form = DateForm::DayFirst;
        return year >= 0 && in.at - from != 3;
    }
    date.first = lead;
    date.second = in.Number(1, 2);
    const std::size_t from = in.at + 1;
    int year = -1;
    // Two-digit years only with slashes (6/12/98): "1.2.10" is a version.
    if (separator == ' ' || date.second < 0 || !in.Take(separator) || (year = in.Number(2, 4)) < 0 ||
        in.at - from == 3 || (separator != '/' && in.at - from != 4)) {
        return false;
    }
    date.form = DateForm::Numbers;
    date.separator = separator;
    parts.year = FullYear(year, in.at - from);
    const bool dayFirst = OrderRead(date, order) == DayOrder::DayFirst;
    parts.day = dayFirst ? date.first : date.second;
    parts.month = dayFirst ? date.second : date.first;
    return true;
}

// Jun 12 1998, June 12, 1998, Jun-12-1998: a month's name first.
bool MonthNameFirst(Cursor& in, DateText& date, Parts& parts)
{
    parts.month = MonthOf(in.Word());
    const char separator = in.Peek();
    if (parts.month == 0 || !(in.Take('-') || in.Spaces() > 0)) {
        return false;
    }
    if ((parts.day = in.Number(1, 2)) < 0) {
        return false;
    }
    if (!(in.Take(separator == '-' ? '-' : ',') || separator != '-')) {
        return false;
    }
    if (in.Spaces() == 0 && in.text[in.at - 1] != ',' && in.text[in.at - 1] != '-') {
        return false;
    }
    date.form = DateForm::MonthFirst;
    parts.year = in.Number(4, 4);
    return parts.year >= 0;
}

// A time of day after the date: T or spaces, hh:mm[:ss[.fraction]], AM or
// PM. `timed` says whether one was read; false for one that does not
// exist. `seconds`: the seconds of the day.
bool Time(Cursor& in, DateText& date, double& seconds, bool& timed)
{
    const std::size_t start = in.at;
    timed = false;
    if (!in.Take('T') && in.Spaces() == 0) {
        return true;
    }
    int hour = in.Number(1, 2);
    if (hour < 0 || !in.Take(':')) {
        in.at = start;
        return true;
    }
    timed = true;
    date.time = true;
    const int minute = in.Number(2, 2);
    double second = 0.0;
    if (minute < 0) {
        return false;
    }
    if (in.Take(':')) {
        const int whole = in.Number(2, 2);
        if (whole < 0) {
            return false;
        }
        second = whole;
        if (in.Take('.')) {
            double scale = 0.1;
            for (; Digit(in.Peek()); scale /= 10.0) {
                second += scale * (in.text[in.at++] - '0');
            }
        }
    }
    const std::size_t afterTime = in.at;
    in.Spaces();
    const std::string half = in.Word();
    if (half == "am" || half == "pm") {
        if (hour < 1 || hour > 12) {
            return false;
        }
        hour = hour % 12 + (half == "pm" ? 12 : 0);
    } else {
        in.at = afterTime;
    }
    seconds = hour * 3600.0 + minute * 60.0 + second;
    return minute <= 59 && second < 61.0 && (hour < 24 || seconds == 86400.0);
}

// A zone after the time: Z, +hh:mm, -hhmm, +hh, or after a space letters
// (UTC, CEST) with an offset after them or none.
bool Zone(Cursor& in, DateText& date)
{
    const std::size_t spaces = in.Spaces();
    if (in.End()) {
        return true;
    }
    date.zone = true;
    if (in.Take('Z')) {
        return in.End();
    }
    std::size_t letters = 0;
    while (spaces > 0 && in.Peek() >= 'A' && in.Peek() <= 'Z') {
        ++in.at;
        ++letters;
    }
    if (letters == 1 || letters > 5) {
        return false;
    }
    if (in.Take('+') || in.Take('-')) {
        const int hours = in.Number(1, 2);
        in.Take(':');
        const int minutes = Digit(in.Peek()) ? in.Number(2, 2) : 0;
        if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59) {
            return false;
        }
    } else if (letters == 0) {
        return false;
    }
    return in.End();
}

}  // namespace

DayOrder OrderRead(const DateText& date, DayOrder order)
{
    if (order != DayOrder::Unknown) {
        return order;
    }
    if (date.first > 12 || (date.second <= 12 && date.separator != '/')) {
        return DayOrder::DayFirst;
    }
    return DayOrder::MonthFirst;
}

DateText ReadDate(std::string_view text, DayOrder order)
{
    DateText date;
    Cursor in{text};
    if (Letter(in.Peek())) {  // a weekday, or a month's name
        const std::size_t start = in.at;
        if (Weekday(in.Word())) {
            const bool comma = in.Take(',');
            if (in.Spaces() == 0 && !comma) {
                return {};
            }
        } else {
            in.at = start;
        }
    }
    Parts parts;
    if (!(Letter(in.Peek()) ? MonthNameFirst(in, date, parts) : NumbersFirst(in, date, parts, order))) {
        return {};
    }
    double seconds = 0.0;
    bool timed = false;
    const bool timeExists = Time(in, date, seconds, timed);
    if (timeExists && !(timed ? Zone(in, date) : in.End())) {
        return {};
    }
    date.year = parts.year;
    date.month = parts.month;
    date.day = parts.day;
    date.exists = timeExists && parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
                  parts.day <= DaysIn(parts.year, parts.month);
    if (date.exists) {
        date.days = double(DaysFromCivil(parts.year, parts.month, parts.day)) + seconds / 86400.0;
    }
    return date;
}

bool ParseDate(std::string_view text, double& days, DayOrder order)
{
    const DateText date = ReadDate(text, order);
    days = date.exists ? date.days : days;
    return date.exists;
}

std::string DateFormName(const DateText& date, DayOrder order)
{
    std::string name;
    switch (date.form) {
    case DateForm::None:
        return "not a date";
    case DateForm::Iso:
        name = "YYYY-MM-DD";
        break;
    case DateForm::YearFirst:
        name = "YYYY/MM/DD";
        break;
    case DateForm::Numbers: {
        const std::string separator(1, date.separator);
        name = OrderRead(date, order) == DayOrder::DayFirst ? "DD" + separator + "MM" : "MM" + separator + "DD";
        name += separator + "YYYY";
        break;
    }
    case DateForm::MonthFirst:
        name = "Mon DD YYYY";
        break;
    case DateForm::DayFirst:
        name = "DD Mon YYYY";
        break;
    }
    return name + (date.time ? " hh:mm" : "") + (date.zone ? " zone" : "");
}

std::string WhyNoDate(std::string_view text, DayOrder order)
{
    const DateText date = ReadDate(text, order);
    if (date.form == DateForm::None) {
        return "is not a date";
    }
    if (date.month < 1 || date.month > 12) {
        return "is no date: there is no month " + std::to_string(date.month);
    }
    const int days = DaysIn(date.year, date.month);
    if (date.day < 1 || date.day > days) {
        std::string month(kMonths[std::size_t(date.month - 1)]);
        month[0] = char(std::toupper(static_cast<unsigned char>(month[0])));
        return "is no date: " + month + " " + std::to_string(date.year) + " has " + std::to_string(days) + " days";
    }
    return date.exists ? "is a date" : "is no date: the time of day does not exist";
}

void DateFeatures(double days, double origin, double features[3])
{
    const double phase = 2.0 * std::numbers::pi * (std::fmod(days, kYear) / kYear);
    features[0] = (days - origin) / kYear;
    features[1] = std::sin(phase);
    features[2] = std::cos(phase);
}

}  // namespace brelvik::fitting
