#pragma once

#include "files/datafile.h"
#include "files/datafileexchange.h"

#include <QList>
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
};

// The parameters 0 to min(instrumentHighest, fileHighest) whose values
// differ (compared as numbers, so " 00100" and "100" agree), in number
// order.
QList<ParameterDifference> differingParameters(const ParamTextTable &instrument,
                                               int instrumentHighest, const ParamTextTable &file,
                                               int fileHighest);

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
};

// "Compare with file": asks for a data file, checks it as "Load from file"
// does, reads the instrument's parameters as "Save to file" does and
// compares. controls: the gates and prgDownload, as for the save.
CompareOutcome compareWithFile(Transport &transport, Instrument &instrument, Prompts &prompts,
                               Utils &utils, DataFileControls controls);

namespace DataFileTexts {
QString instrumentMatches();
QString userBlockOnly();
} // namespace DataFileTexts
