// ISO 8601 dates: the day number of a date as written (the proleptic
// Gregorian calendar, days since 1970-01-01, the time of day a fraction),
// and the trend and season features a date enters the network as. Parsing
// is by position, not by a library, so that it is the same in every locale.

#include "brelvik/fitting/dates.h"

#include <cmath>
#include <numbers>

namespace brelvik::fitting {
namespace {

// The mean length of a Gregorian year in days: the season's period.
constexpr double kYear = 365.2425;

int Digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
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

// The days of a month of the proleptic Gregorian calendar: 2020-02-31 is no date.
int DaysInMonth(int year, int month)
{
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

void DateFeatures(double days, double origin, double features[3])
{
    const double phase = 2.0 * std::numbers::pi * (std::fmod(days, kYear) / kYear);
    features[0] = (days - origin) / kYear;
    features[1] = std::sin(phase);
    features[2] = std::cos(phase);
}

bool ParseDate(std::string_view text, double& days)
{
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || text[4] != '-' ||
        text[7] != '-') {
        return false;
    }
    days = double(DaysFromCivil(year, month, day));
    if (text.size() == 10) {
        return true;
    }
    if (text[10] != 'T' && text[10] != ' ') {
        return false;
    }
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || text.size() < 16 || text[13] != ':') {
        return false;
    }
    double seconds = 0.0;
    std::size_t end = 16;
    if (text.size() > 16 && text[16] == ':') {
        const int whole = Digits(text, 17, 2);
        if (whole < 0 || whole > 60) {
            return false;
        }
        seconds = whole;
        end = 19;
        while (end < text.size() && (text[end] == '.' || (text[end] >= '0' && text[end] <= '9'))) {
            ++end;
        }
    }
    // A zone (Z, +01:00) is ignored: dates are compared as written.
    const std::string_view zone = text.substr(end);
    if (!zone.empty() && zone != "Z" && zone.front() != '+' && zone.front() != '-') {
        return false;
    }
    days += (hour * 3600.0 + minute * 60.0 + seconds) / 86400.0;
    return true;
}

}  // namespace brelvik::fitting
