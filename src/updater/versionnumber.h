#pragma once

#include <QString>

#include <optional>

// The number by which relauncher compares two four-part file versions
// ("major.minor.build.revision").
//
// The text is split at dots into at most four parts; the fourth part keeps
// any further dots ("4.8.0.4.5" has the fourth part "4.5"). The number is
// part1 x 100^3 + part2 x 100^2 + part3 x 100 + part4, so a part of 100 or
// more carries into the next one (1.0.0.100 equals 1.0.1.0). Each of the
// first three parts must be a whole number written in decimal digits; the
// fourth may also carry a decimal fraction ("4.5"). Fewer than four parts, an
// empty part, signs, blanks or any other character give nullopt.
std::optional<double> VersionNumber(const QString &text);
