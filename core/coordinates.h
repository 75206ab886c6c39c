#pragma once

#include <QString>

// Decimal texts of doubles as the web service receives them.
//
// shortestDecimal: the shortest text that reads back as the same double (std::to_chars without
// a format: fixed or scientific, whichever is shorter), with the exponent written without
// leading zeros ("1e+21", "1e-7"). Infinities and NaN read "inf", "-inf" and "nan".
QString shortestDecimal(double value);

// A latitude or longitude: the shortest decimal text with a fractional part always present.
// "19.0" for 19, "19.4326", "-99.1332", "0.30000000000000004" for 0.1 + 0.2. A text in
// scientific form ("1e+21", "5e-324") already marks a double and is left as it is; ".0" is
// added only to a text with neither a point nor an exponent. Every result reads back exactly.
QString coordinateText(double value);
