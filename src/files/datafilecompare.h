#pragma once

#include "files/datafile.h"
#include "files/datafileexchange.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

class Instrument;
class Prompts;
class Transport;
struct Utils;

// Comparing an instrument with a data file: which parameters the instrument
// holds differently from the file. Reads only; never writes to the
// instrument.

struct ParameterDifference
{
    int parameter = 0;
    QString meaning;
    QString instrument; // the value as a number ("-250"), or the text as read
    QString file;
    // The value as the first tab shows it ("10.5 Pa", "Sqr. Root"); empty
    // for a parameter the tab does not show or that cannot be told (see
    // shownParameterTexts()).
    QString instrumentShown;
    QString fileShown;
};

// The parameters 0 to min(instrumentHighest, fileHighest) whose values
// differ (compared as numbers, so " 00100" and "100" agree), in number
// order.
QList<ParameterDifference> differingParameters(const ParamTextTable &instrument,
                                               int instrumentHighest, const ParamTextTable &file,
                                               int fileHighest);

// What the first tab would show for each of the parameters 0 to highest of
// values after a read of an instrument that held them: the lists' texts,
// values in their unit's decimals with the unit beside them ("10.5 Pa",
// "2.5 s"), the full scale of each unit, the PIN as four digits. The texts
// come from the tab's own fill (SettingsReader::showValues); the firmware's
// part (unit names of high-pressure units, the auto-zero's unit, the flow
// units, the relay controls) from the instrument's last identification.
// Nothing is sent and utils is not changed. Parameters the tab does not
// show have no text, nor do pressures when values lacks the unit decimals
// (parameters 40 and 41).
QMap<int, QString> shownParameterTexts(const ParamTextTable &values, int highest,
                                       Transport &transport, Instrument &instrument,
                                       const Utils &utils, const QLocale &locale = QLocale());

struct CompareOutcome
{
    enum class Kind {
        Cancelled,      // no file chosen
        FileUnusable,   // the data file's own message has been shown
        InstrumentLost, // the transport has told the user; nothing to show
        Compared,
    };
    Kind kind = Kind::Cancelled;
    QString path;
    QList<ParameterDifference> differences;
    // The highest parameter compared: 25 when only the user blocks could
    // be (a short-form file, or an instrument without a serial number).
    int highestCompared = 0;
    // The differences carry the values as the first tab shows them: the
    // instrument has been identified (a read of the first tab), so that its
    // firmware's units and lists are known. The file's values are shown as
    // the tab would show them after loading the file into this instrument:
    // what the file does not hold (a short form's calibration block, its
    // unit decimals) is the instrument's.
    bool shownKnown = false;
};

// "Compare with file": asks for a data file, checks it as "Load from file"
// does, reads the instrument's parameters as "Save to file" does and
// compares. controls: the gates and prgDownload, as for the save.
CompareOutcome compareWithFile(Transport &transport, Instrument &instrument, Prompts &prompts,
                               Utils &utils, DataFileControls controls);

namespace DataFileTexts {
QString instrumentMatches();
QString userBlockOnly();
QString shownUnknown();
} // namespace DataFileTexts
