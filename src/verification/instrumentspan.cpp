/*
 * Derives from the instrument's settings what a verification run needs: the calibrated span, the
 * ratio between two pressure units, and the scale and resolution of the display. spanShown reads
 * the texts on show, while unitFactor and displayOf work from counts in the model divided by
 * powers of ten. displayOf takes a span as given, so one has to be obtained first.
 */
#include "instrumentspan.h"

#include "link/utils.h"
#include "settings/settingsmodel.h"
#include "settings/settingsrules.h"
#include "settings/shownsettings.h"

#include <cmath>

namespace Verification {

std::optional<Grading::Span> spanShown(const ShownSettings &shown)
{
    using S = ShownSettings;
    const std::optional<double> low =
        SettingsRules::localeNumber(shown.text(S::dplo), shown.locale());
    const std::optional<double> high =
        SettingsRules::localeNumber(shown.text(S::dphi), shown.locale());
    const QString unit = shown.shownText(S::UnitsCombo);
    if (!low || !high || unit.isEmpty())
        return std::nullopt;
    Grading::Span span{*low, *high, unit};
    // Two valid numbers can still be equal, and a span of width 0 would later be divided by.
    if (!span.usable())
        return std::nullopt;
    return span;
}

std::optional<double> unitFactor(const SettingsModel &model, const Utils &utils, int from, int to)
{
    // Counts become a full scale in the unit by its decimals: 10000 counts with 2 decimals are
    // 100.00, 1000 counts with 3 decimals are 1.000, and the factor from the first to the second
    // is 0.01.
    const double fsFrom = model.rangeCountsOf(from) / std::pow(10.0, unitDecimalsOf(utils, from));
    const double fsTo = model.rangeCountsOf(to) / std::pow(10.0, unitDecimalsOf(utils, to));
    // A zero in the first would be divided by; a zero in the second would give a factor of 0 and
    // turn every value into 0.
    if (fsFrom == 0 || fsTo == 0 || !std::isfinite(fsFrom) || !std::isfinite(fsTo))
        return std::nullopt;
    return fsTo / fsFrom;
}

Display displayOf(const SettingsModel &model, const Utils &utils, const Grading::Span &span,
                  const QString &customUnit)
{
    Display d;
    // In this mode the display shows the pressure itself, so customUnit plays no part and the
    // scale is linear over the span.
    if (model.DisplayMode == 0) {
        d.scale = Grading::Scale{span.low, span.high, false};
        d.unit = span.unit;
        d.resolution = std::pow(10.0, -pressureDecimals(model, utils));
        return d;
    }
    // With 2 decimals the divisor is 100: 1000 counts stand for 10.00, and the resolution is 0.01.
    // Mode 2 takes the root law, any other mode that gets here is linear.
    const double scale = std::pow(10.0, model.DisplayDecimals);
    d.scale = Grading::Scale{model.DispLoCounts / scale, model.DispHiCounts / scale,
                             model.DisplayMode == 2};
    d.unit = customUnit;
    d.resolution = 1 / scale;
    return d;
}

} // namespace Verification
