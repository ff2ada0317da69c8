#pragma once

#include "files/datafile.h"
#include "platform/gatehold.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Instrument;
class Prompts;
class Transport;
struct Utils;

// The controls of the "Load and Save" tab that the data file operations
// drive, as plain callbacks so the sequences run without a window. Any of
// them may be left empty.
struct DataFileControls
{
    // An operation runs: the tab strip, "Save to file", "Load from file" and
    // "Write Settings" off, and the port strip off, each until the hold
    // ends (see OperationGate); an operation inside another keeps them off.
    std::function<GateHold()> holdBusy;
    std::function<GateHold()> holdPortStrip;
    std::function<void(int maximum)> setDownloadMaximum;
    std::function<void(int value)> setDownloadValue;
    std::function<void(int maximum)> setUploadMaximum;
    std::function<void(int value)> setUploadValue;
    // "Write Calibration Data for this device if available" is ticked.
    std::function<bool()> calDataWrite;
    // True once the operation is to stop (txsetup-cli at a signal): the
    // exchange on the wire ends first and no further read or write starts.
    // A block whose writes have all gone still gets its store command, so
    // the instrument keeps the whole block; one cut short gets none, and no
    // further pass starts. Empty: never.
    std::function<bool()> stopRequested;
};

// The message texts of the data file operations.
namespace DataFileTexts {
QString communicationError();
QString fileSaved(const QString &fullPath);
QString fileNotWritten(const QString &fullPath, const QString &reason);
QString otherInstrument();
QString fileCorrupt();
QString fileCorruptTitle();
QString noSquareRoot(const QString &fullPath);
QString uploadComplete();
QString userUploadComplete();
// In place of the completion message when the instrument answered "Error"
// to some "!SE" of the load: one line per refused parameter, the user pass
// first, each with its number, its meaning and the value text sent:
//   The upload ended, but the instrument refused these values:
//   User data: parameter 1, filter time constant (tenths of a second) = 9999
//   Calibration data: parameter 30, output gain (percent x 100) = 99999
// and a line for a block whose store command ("!SU", "!SC") was refused:
//   User data: not stored (the instrument refused "!SU")
QString uploadRefused(const QList<int> &userParameters, const QList<int> &calibrationParameters,
                      const ParamTextTable &texts, bool userStoreRefused = false,
                      bool calibrationStoreRefused = false);
} // namespace DataFileTexts

// The unit serial number in the eight characters of a "!U" reply: a
// decimal whole number (blanks around it allowed). Empty for anything else,
// such as a unit identity with hexadecimal letters.
std::optional<long long> unitSerialValue(QStringView eightCharacters);

// How a data file operation ended (the user has been told in every case).
enum class DataFileOutcome {
    Done,           // the file was written, or the instrument was written from it
    Cancelled,      // the file dialog was cancelled
    InstrumentLost, // an exchange failed (the transport told the user)
    ChecksumFailed, // "Communication error! Please try again."
    FileUnwritable, // the file could not be written
    FileCorrupt,    // the file could not be read, or is no data file
    NotConfirmed,   // the calibration-data question was answered Cancel
    NoSquareRoot,   // the file asks for square-root scaling the instrument lacks
    Stopped,        // a stop was requested (DataFileControls::stopRequested)
};

// The exchanges of the instrument data file: "Save to file" reads the
// instrument's parameters into ParamText and writes the file; "Load from
// file" reads a file into ParamText and writes it into the instrument. All
// instrument traffic goes through the transport, every question and message
// through the prompts; the window only supplies its controls.
class DataFileExchange
{
public:
    DataFileExchange(Transport &transport, Instrument &instrument, Prompts &prompts, Utils &utils,
                     DataFileState &state, DataFileControls controls);

    // "!U": true when the instrument reports a serial number above 0, which
    // is then kept in UnitSerial. An "Error" reply, a reply of another
    // length than 8 characters and "00000000" all give false.
    bool ReadUnitSerial();

    // Reads the instrument's parameters into ParamText as "Save to file"
    // does: 0 to 63, or 0 to 25 when the instrument reports no serial
    // number (downloadMaximum() tells which), moving prgDownload along.
    // False when the instrument was lost (the transport has told the user)
    // or a stop was requested before the last read.
    bool ReadParameters();
    // The "Save to file" click (the outcome: Done, Cancelled, InstrumentLost,
    // ChecksumFailed or FileUnwritable): reads parameters 0 to 63 (0 to 25 when the
    // instrument reports no serial number), checks both block checksums and
    // writes the file through WriteDataFile.
    DataFileOutcome SaveToFile();
    // Asks for the file name and writes ParamText 0 to highestParameter
    // (and the serial line after 63): Done, Cancelled or FileUnwritable.
    DataFileOutcome WriteDataFile(int highestParameter);
    // The "Load from file" click (Done when the instrument was written): asks for a file, reads and
    // checks it, decides what to write and calls UploadDataFile. The tab strip, the tab's buttons
    // and the port strip are off from the file's reading to the end, the serial-number and option
    // queries included.
    DataFileOutcome LoadFromFile();
    // Writes the user block (parameters 0 to 16, then "!SU") and, when the
    // calibration block was granted and the box is ticked, the calibration
    // block (26 to 62, then "!SC"); the checksum parameters are never sent.
    // A pass stops at its first failed command and then sends no store
    // command; the calibration pass runs after a failed user pass all the
    // same. A requested stop ends a pass in the same way and starts no
    // further one. Completion is told only when every pass that ran was
    // stored, and then the result is true.
    bool UploadDataFile();
    // Whether the last UploadDataFile() wrote the calibration block.
    bool calibrationWritten() const { return m_calibrationWritten; }

    // What the last UploadDataFile() did with one block.
    struct Pass
    {
        bool ran = false;    // the pass started
        int parameters = 0;  // how many "!SE" the whole pass sends (also when it did not run)
        int sent = 0;        // of those, how many went through (refused ones included)
        bool stored = false; // its store command went through and was not refused
    };
    const Pass &userPass() const { return m_userPass; }
    const Pass &calibrationPass() const { return m_calibrationPass; }
    // Why the last LoadFromFile() left the calibration block out.
    enum class CalibrationLeftOut {
        No,              // it was to be written
        NotTicked,       // the box is not ticked
        NotInFile,       // a short-form file
        NoSerialNumber,  // "!U" gave no serial number
        OtherInstrument, // the file's serial number is another instrument's
    };
    CalibrationLeftOut calibrationLeftOut() const { return m_calibrationLeftOut; }

    // The highest parameter of the last save (the maximum of prgDownload).
    int downloadMaximum() const { return m_downloadMax; }
    // The maximum and the position of prgUpload.
    int uploadMaximum() const { return m_uploadMax; }
    int uploadValue() const { return m_uploadValue; }
    // The parameters the instrument refused ("Error" to their "!SE") in the
    // last upload's user and calibration passes.
    const QList<int> &refusedUser() const { return m_refusedUser; }
    const QList<int> &refusedCalibration() const { return m_refusedCalibration; }

private:
    GateHold holdBusy() const;
    GateHold holdPortStrip() const;
    void setDownloadMaximum(int maximum);
    void setDownloadValue(int value);
    void setUploadMaximum(int maximum);
    void setUploadValue(int value);
    bool calDataWrite() const;
    bool stopRequested() const;
    // Sends "!SE n <ParamText(n)>" for n = first..last, moving prgUpload
    // along; stops at the first failure or a requested stop. True when
    // every command went. The parameters whose command the instrument
    // refused go into refused; pass counts what went through.
    bool writeParameters(int first, int last, QList<int> &refused, Pass &pass);
    // After the store command of a pass (SaveUserSettings or
    // SaveCalibration); true when the exchange went through.
    bool stored(Pass &pass) const;

    Transport &m_transport;
    Instrument &m_instrument;
    Prompts &m_prompts;
    Utils &m_utils;
    DataFileState &m_state;
    DataFileControls m_controls;
    int m_downloadMax = 0;
    int m_uploadMax = 0;
    int m_uploadValue = 0;
    bool m_calibrationWritten = false;
    Pass m_userPass;
    Pass m_calibrationPass;
    CalibrationLeftOut m_calibrationLeftOut = CalibrationLeftOut::NotTicked;
    QList<int> m_refusedUser;
    QList<int> m_refusedCalibration;
};
