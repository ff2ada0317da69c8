#include "chartticks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ChartTicks {

Step roundStep(double span, int maxIntervals)
{
    if (!std::isfinite(span) || span <= 0 || maxIntervals < 1)
        return {};
    // Start a decade below the smallest step allowed, so that rounding in
    // log10 cannot skip a candidate.
    int exponent = static_cast<int>(std::floor(std::log10(span / maxIntervals))) - 1;
    exponent = std::clamp(exponent, -300, 300);
    // Mantissas in tenths: 1, 2, 2.5, 5.
    constexpr std::array<int, 4> tenths{10, 20, 25, 50};
    // The step grows with each pass, so the loop ends once it reaches the span.
    for (;; ++exponent) {
        for (const int m : tenths) {
            // m / 10 x 10^exponent, formed so that 0.25 or 0.5 come out exact.
            const int e = exponent - 1;
            const double step = e >= 0 ? m * std::pow(10.0, e) : m / std::pow(10.0, -e);
            if (!std::isfinite(step))
                return {span, 0}; // beyond any axis the program draws: one interval
            if (span / step <= maxIntervals * (1 + 1e-9)) {
                const int decimals = std::max(0, -exponent + (m == 25 ? 1 : 0));
                return {step, decimals};
            }
        }
    }
}

} // namespace ChartTicks
