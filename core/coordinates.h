#pragma once

#include <QString>

// Decimal texts of doubles as the web service receives them.
//
// shortestDecimal: the shortest text that reads back as the same double (std::to_chars without
// a format: fixed or scientific, whichever is shorter), with the exponent written without
// leading zeros ("1e+21", "1e-7"). Infinities and NaN read "inf", "-inf" and "nan".
QString shortestDecimal(double value);

// A latitude or longitude: plain decimal digits at every magnitude, never an exponent, with a
// fractional part always present, and no more digits than it takes to read back as the same
// double: "19.0" for 19, "19.4326", "-99.1332", "0.0001", "0.30000000000000004" for 0.1 + 0.2.
// Infinities and NaN, which no position holds, read as shortestDecimal writes them.
QString coordinateText(double value);
