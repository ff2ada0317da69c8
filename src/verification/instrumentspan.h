#pragma once

#include "calibration/outputconfig.h"
#include "verificationrecord.h"

#include <optional>

class ShownSettings;
struct SettingsModel;
struct Utils;

// What a verification run knows of the instrument from its settings read:
// the calibrated span as the first tab shows it, the display and its
// resolution, the conversion of a reference's unit into the instrument's,
// and the analogue output from the output range chosen on "Final Settings".
namespace Verification {

// The span dplo..dphi in the unit UnitsCombo shows, read as the tab shows
// them (its locale); empty when the boxes hold no numbers or the span is 0.
std::optional<Grading::Span> spanShown(const ShownSettings &shown);

// The factor that carries a value in unit index from to unit index to (0..7,
// the pressure units of the instrument), in proportion to the instrument's
// full scale in each unit: the rule by which the first tab carries its
// range ends to another unit, without its rounding to counts. The
// instrument holds no other table of unit factors. Empty when a full scale
// is 0 (not read, or a unit the instrument does not have).
std::optional<double> unitFactor(const SettingsModel &model, const Utils &utils, int from, int to);

// What "!L" shows over the span: the pressure itself in engineering units
// (display mode 0), the display range dslo..dshi scaled linearly (custom
// units) or by the square-root law; the resolution one step of the last
// decimal the display shows (the unit's decimals, or the display's in the
// scaled modes). customUnit: the custom unit the tab shows.
Display displayOf(const SettingsModel &model, const Utils &utils, const Grading::Span &span,
                  const QString &customUnit);

// The output of a range entry of the "Final Settings" tab: its ideal ends
// are the meter readings the automatic output calibration sets at the
// range's two ends (ZeroTarget, FsdTarget), so a 3-wire output that starts
// at 0 V is held a few millivolts above it, as calibrated.
inline OutputRange outputRangeOf(const QString &entry, const OutputConfig::Record &record,
                                 bool squareRoot)
{
    OutputRange out;
    out.entry = entry;
    out.unit =
        record.OutputUnitWord == QLatin1String("mA") ? QStringLiteral("mA") : QStringLiteral("V");
    out.scale = Grading::Scale{record.ZeroTarget, record.FsdTarget, squareRoot};
    return out;
}

} // namespace Verification
