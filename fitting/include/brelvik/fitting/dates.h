#pragma once

// ISO 8601 dates as a model takes them: a day number, and the three features
// (the trend in years, the season as sine and cosine) that enter the network.

#include <string_view>

namespace brelvik::fitting {

// Days since 1970-01-01 of an ISO 8601 date ("2013-09-17", optionally with a
// time "T12:30:00" or " 12:30", seconds and a zone ignored), the time of day
// a fraction; false when `text` is not one.
bool ParseDate(std::string_view text, double& days);

// A date's three features before scaling: years since `origin`, and the
// sine and cosine of the fraction of the year gone by.
void DateFeatures(double days, double origin, double features[3]);

}  // namespace brelvik::fitting
