/*
 * Carries the parameters between the instrument and a data file through the value table in
 * m_state. Saving reads the instrument into the table and writes the file only when the block
 * checksums hold. Loading fills the table from the file, settles by serial number whether the
 * calibration may go too, and uploads in one or two passes, each closed by a store command. That
 * decision travels in m_uploadMax, which LoadFromFile must set before UploadDataFile reads it.
 * Gates keep other operations off the port meanwhile, and stop requests are looked at between
 * commands.
 */
#include "datafileexchange.h"

#include "link/commands.h"
#include "link/instrument.h"
#include "link/numbers.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

constexpr int LastUserWritten = 16; // parameters 17 to 25 stay as the instrument has them
constexpr int FirstCalibration = Commands::CalibrationBlock.first;
constexpr int LastCalibrationWritten = Commands::CalibrationBlock.last; // not its checksum
constexpr int OptionWord = 42;
// A mask, not a bit number: an option word of 6 has it set, a word of 5 does not.
constexpr int SquareRootBit = 2;
// This is a parameter number, while SquareRootMode below is a value of that parameter; that both
// are 2 is a coincidence.
constexpr int DisplayMode = 2;
constexpr int SquareRootMode = 2;
// Parameters 0 to 16 make 17 steps. UploadDataFile also compares the gauge with this count to
// choose its completion message.
constexpr int UserUploadSteps = LastUserWritten + 1;
constexpr int CalibrationUploadSteps = LastCalibrationWritten - FirstCalibration + 1;
// Besides being the gauge's maximum for both passes, this value marks that the calibration pass is
// wanted, so it must differ from UserUploadSteps.
constexpr int FullUploadSteps = 55;

// Used for messages only; the file itself is opened by the path as the user chose it.
QString fullPathOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Prompts::FileRequest fileRequest()
{
    return Prompts::FileRequest{QString(), QString(), QString(), QLatin1String(DataFile::Filter)};
}

} // namespace

namespace DataFileTexts {
QString communicationError()
{
    return QStringLiteral("Communication error! Please try again.");
}
QString fileSaved(const QString &fullPath)
{
    return QStringLiteral("OK. File Saved as ") + fullPath;
}
QString fileNotWritten(const QString &fullPath, const QString &reason)
{
    return QStringLiteral("The file could not be written: ") + fullPath + QStringLiteral("\r\n") +
           reason;
}
QString otherInstrument()
{
    return QStringLiteral("Calibration data is available, but not for this device. \r\n"
                          "Do you want to proceed to upload User data only? ");
}
QString fileCorrupt()
{
    return QStringLiteral("Sorry, This data file is corrupted or incompatible!");
}
QString fileCorruptTitle()
{
    return QStringLiteral("File Error");
}
QString noSquareRoot(const QString &fullPath)
{
    return fullPath + QStringLiteral(" cannot be used with this transmitter.\r\r"
                                     "Square root scaling is not available.");
}
QString uploadComplete()
{
    return QStringLiteral("         Upload Complete.\r\n\r\nUser & Calibration Data Written.");
}
QString userUploadComplete()
{
    return QStringLiteral("Upload of User Data Complete.");
}
// Lists the refused values pass by pass, with a refused store command after the values of its own
// pass. A line reads like "User data: parameter 4, <meaning> =  00100", with the text as it was
// sent from the table.
QString uploadRefused(const QList<int> &userParameters, const QList<int> &calibrationParameters,
                      const ParamTextTable &texts, bool userStoreRefused,
                      bool calibrationStoreRefused)
{
    QString text = QStringLiteral("The upload ended, but the instrument refused these values:");
    const auto lines = [&](const QString &pass, const QList<int> &parameters) {
        for (const int n : parameters) {
            // Keeps a number outside the parameter table from being used as an index into it.
            if (n < 0 || n >= Commands::ParameterCount)
                continue;
            // The last two texts are put in by a single arg call, so a percent sign followed by a
            // digit in the meaning cannot be taken for a place marker.
            text += QStringLiteral("\r\n%1: parameter %2, %3 = %4")
                        .arg(pass)
                        .arg(n)
                        .arg(QLatin1String(Commands::parameter(n).meaning),
                             texts.at(static_cast<size_t>(n)));
        }
    };
    lines(QStringLiteral("User data"), userParameters);
    if (userStoreRefused)
        text += QStringLiteral("\r\nUser data: not stored (the instrument refused \"!SU\")");
    lines(QStringLiteral("Calibration data"), calibrationParameters);
    if (calibrationStoreRefused)
        text += QStringLiteral("\r\nCalibration data: not stored (the instrument refused \"!SC\")");
    return text;
}
} // namespace DataFileTexts

// Blanks around the digits are allowed, but a sign or a blank between them is not: "   12345"
// gives 12345, "12 345" gives nothing.
std::optional<long long> unitSerialValue(QStringView eightCharacters)
{
    const QStringView t = eightCharacters.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    long long value = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps value far below overflow however long the text is. The
        // limit is on the value, so leading zeros do not count against it.
        if (value > 99999999)
            return std::nullopt;
    }
    return value;
}

DataFileExchange::DataFileExchange(Transport &transport, Instrument &instrument, Prompts &prompts,
                                   Utils &utils, DataFileState &state, DataFileControls controls)
    : m_transport(transport), m_instrument(instrument), m_prompts(prompts), m_utils(utils),
      m_state(state), m_controls(std::move(controls))
{
}

bool DataFileExchange::ReadUnitSerial()
{
    if (!m_transport.SendNRecieve(QLatin1String(Commands::UnitIdentity)))
        return false;
    // The reply must have exactly nine characters: eight that hold the number and a last one that
    // is cut off. Any other length counts as no serial number.
    if (m_transport.Buffer.size() != 9)
        return false;
    m_transport.Buffer.truncate(8);
    const std::optional<long long> serial = unitSerialValue(m_transport.Buffer);
    // Zero is turned down as well, so success always means a positive number.
    if (!serial || *serial <= 0)
        return false;
    m_state.UnitSerial = static_cast<double>(*serial);
    return true;
}

// The serial-number query also decides how far to read: 0 to 63 when it succeeds, 0 to 25 when it
// does not. Its failure does not end the read, but a missing reply to a parameter does. The table
// is then part new and part old, so callers may use it only after true.
bool DataFileExchange::ReadParameters()
{
    if (stopRequested())
        return false;
    const int highest = ReadUnitSerial() ? DataFile::LastParameter : DataFile::LastUserParameter;
    setDownloadMaximum(highest);
    for (int n = 0; n <= highest; ++n) {
        if (stopRequested())
            return false;
        const std::optional<QString> reply =
            m_transport.replyTo(Commands::viewCommand(n, Commands::NumberForm::Plain));
        if (!reply)
            return false;
        // Keeps the text as the instrument sent it instead of a converted number, because the file
        // must hold the same characters.
        m_state.ParamText.at(static_cast<size_t>(n)) = valueTextFromReply(*reply);
        setDownloadValue(n);
    }
    return true;
}

DataFileOutcome DataFileExchange::SaveToFile()
{
    // Stands when the read fails without a stop request; the branches below replace it otherwise.
    DataFileOutcome outcome = DataFileOutcome::InstrumentLost;
    const GateHold busy = holdBusy();
    // A lost instrument has been reported by the transport; nothing is saved.
    if (!ReadParameters()) {
        if (stopRequested())
            outcome = DataFileOutcome::Stopped;
    } else {
        const ParamTextTable &texts = m_state.ParamText;
        // m_downloadMax is the highest parameter just read. After a read up to 25 the calibration
        // block lies beyond it and counts as intact, so an instrument without a serial number can
        // still be saved.
        const auto intact = [&](const Commands::BlockInfo &b) {
            return VerifyBlockChecksum(texts, m_downloadMax, b.first, b.last, b.checksum);
        };
        const bool userIntact = intact(Commands::UserBlock);
        const bool calibrationIntact = intact(Commands::CalibrationBlock);
        if (userIntact && calibrationIntact) {
            setDownloadValue(0);
            outcome = WriteDataFile(m_downloadMax);
        } else {
            m_prompts.tell(DataFileTexts::communicationError());
            setDownloadValue(0);
            outcome = DataFileOutcome::ChecksumFailed;
        }
    }
    return outcome;
}

// Expects a table that ReadParameters has filled up to highestParameter and whose checksums were
// verified. The dialog comes after the read, so cancelling it leaves the values in m_state.
DataFileOutcome DataFileExchange::WriteDataFile(int highestParameter)
{
    const std::optional<QString> path = m_prompts.saveFile(fileRequest());
    if (!path || path->isEmpty())
        return DataFileOutcome::Cancelled;
    const QString full = fullPathOf(*path);
    const std::optional<QString> error = writeDataFileAt(
        *path, dataFileText(m_state.ParamText, highestParameter, m_state.UnitSerial));
    // The result holds the reason for a failure, so an empty one means the file is complete.
    if (error) {
        m_prompts.tell(DataFileTexts::fileNotWritten(full, *error), Prompts::Icon::Warning);
        return DataFileOutcome::FileUnwritable;
    }
    m_prompts.tell(DataFileTexts::fileSaved(full));
    return DataFileOutcome::Done;
}

DataFileOutcome DataFileExchange::LoadFromFile()
{
    // The pass records are reset before the dialog, so that a cancelled load does not show the
    // passes of an earlier one.
    m_userPass = Pass{false, UserUploadSteps, 0, false};
    m_calibrationPass = Pass{false, CalibrationUploadSteps, 0, false};
    m_calibrationLeftOut = CalibrationLeftOut::NotTicked;
    const std::optional<QString> path = m_prompts.openFile(fileRequest());
    if (!path || path->isEmpty())
        return DataFileOutcome::Cancelled;
    DataFileOutcome outcome = DataFileOutcome::Done;
    const QString fullPath = fullPathOf(*path);

    // The gates go on from here, not only for the writes: the serial-number
    // and option queries wait on the instrument too, and a second operation
    // started meanwhile would interleave its traffic with theirs.
    const GateHold busy = holdBusy();
    // Not const, unlike the hold above, because it is given up before the upload starts.
    GateHold portStrip = holdPortStrip();
    const DataFileRead read = readDataFileAt(*path, m_state.ParamText);
    // The load starts out as user data only; the maximum is raised further down, and only for a
    // matching serial number.
    setUploadMaximum(UserUploadSteps);
    bool go = !stopRequested();
    const bool serialKnown = go && ReadUnitSerial();

    // Neither reason ends the load, the user data still goes. A file without calibration data is
    // named first, since a serial number would not help there.
    if (calDataWrite() && read.F != DataFile::LongFormFields)
        m_calibrationLeftOut = CalibrationLeftOut::NotInFile;
    else if (calDataWrite() && !serialKnown)
        m_calibrationLeftOut = CalibrationLeftOut::NoSerialNumber;
    if (go && read.F == DataFile::LongFormFields && serialKnown && calDataWrite()) {
        const std::optional<long long> fileSerial =
            plainNumberValue(m_state.ParamText.at(DataFile::SerialField));
        // Serial numbers are compared as numbers, so leading zeros do not matter: a field
        // "0012345" matches 12345. Rounding the double loses nothing, as ReadUnitSerial accepts at
        // most 99999999. A field that is no number counts as another instrument.
        if (!fileSerial || *fileSerial != std::llround(m_state.UnitSerial)) {
            // Set before the question, because it holds for either answer: OK goes on with the
            // user data alone, as the upload maximum stays at 17.
            m_calibrationLeftOut = CalibrationLeftOut::OtherInstrument;
            const Prompts::Answer answer = m_prompts.message(
                Prompts::Message{DataFileTexts::otherInstrument(), Prompts::Buttons::OkCancel,
                                 Prompts::Icon::None, QString()});
            go = answer == Prompts::Answer::Ok;
            if (!go)
                outcome = DataFileOutcome::NotConfirmed;
        } else {
            m_calibrationLeftOut = CalibrationLeftOut::No;
            setUploadMaximum(FullUploadSteps);
        }
    }

    // Stands before the first write, so nothing from a corrupt file reaches the instrument.
    if (go && read.FileFieldCorrupt) {
        m_prompts.message(Prompts::Message{DataFileTexts::fileCorrupt(), Prompts::Buttons::Ok,
                                           Prompts::Icon::Warning,
                                           DataFileTexts::fileCorruptTitle()});
        go = false;
        outcome = DataFileOutcome::FileCorrupt;
    }

    // Catches a stop raised during the serial-number query or while the question was open.
    if (go && stopRequested()) {
        go = false;
        outcome = DataFileOutcome::Stopped;
    }
    if (go) {
        // The instrument is asked afresh, since the option decides whether the file fits. Without
        // a usable reply the flags in m_utils keep their earlier values.
        if (const std::optional<QString> reply = m_transport.replyTo(
                Commands::viewCommand(OptionWord, Commands::NumberForm::Plain))) {
            if (const std::optional<double> v = leadingNumberIfAny(*reply)) {
                // Held to the signed 16-bit range. The mask works on negative words too: -1 has
                // all bits set, so the option counts as available.
                m_utils.OptionBits = std::clamp(countFromNumber(*v), -32768, 32767);
                m_utils.SqrtAvailable = (m_utils.OptionBits & SquareRootBit) != 0;
            }
        }
        const std::optional<long long> mode = plainNumberValue(m_state.ParamText.at(DisplayMode));
        // Only a file that asks for mode 2 needs the option; one with any other mode loads either
        // way.
        if (m_utils.SqrtAvailable || mode != SquareRootMode) {
            // The upload takes the port strip itself and gives it back
            // before its completion message; the tab stays off until the
            // load ends.
            portStrip.release();
            if (!UploadDataFile())
                outcome =
                    stopRequested() ? DataFileOutcome::Stopped : DataFileOutcome::InstrumentLost;
        } else {
            m_prompts.tell(DataFileTexts::noSquareRoot(fullPath));
            outcome = DataFileOutcome::NoSquareRoot;
        }
    }

    return outcome; // the port strip comes back, then the tab's controls
}

// Sends the table's texts for first to last, one command per parameter. False means that a stop or
// a failed send broke the pass off, and pass.sent tells how many commands went out before that.
// Refused parameters are collected in refused and do not make the result false.
bool DataFileExchange::writeParameters(int first, int last, QList<int> &refused, Pass &pass)
{
    pass = Pass{true, last - first + 1, 0, false};
    for (int n = first; n <= last; ++n) {
        if (stopRequested())
            return false;
        // Counts on from the previous pass instead of starting over: from 0, the user pass ends at
        // 17 and the first calibration write makes it 18.
        setUploadValue(m_uploadValue + 1);
        if (!m_transport.SendCommandOnly(Commands::setCommandText(
                n, Commands::NumberForm::Plain, m_state.ParamText.at(static_cast<size_t>(n)))))
            return false;
        ++pass.sent;
        // The reply came during the command's pause; a refusal is not a
        // failed exchange, the pass goes on.
        if (Transport::isRefusal(m_transport.takeLateReply()))
            refused << n;
    }
    return true;
}

// Must follow the store command directly, because it judges by what the transport kept of the last
// exchange. The result says whether the exchange went through; pass.stored also needs the
// instrument not to have refused. A refused store thus returns true with pass.stored false.
bool DataFileExchange::stored(Pass &pass) const
{
    const bool went = !m_transport.fFailRx;
    pass.stored = went && !m_transport.lastReplyRefused();
    return went;
}

// Writes the table to the instrument, at first the user parameters and then, where allowed, the
// calibration. True means that every pass that ran was sent and stored and that no value was
// refused.
bool DataFileExchange::UploadDataFile()
{
    m_calibrationWritten = false;
    // LoadFromFile still holds this gate when it calls here, so the two holds overlap.
    const GateHold busy = holdBusy();
    GateHold portStrip = holdPortStrip();
    m_transport.WaitSeconds(0.4);
    m_refusedUser.clear();
    m_refusedCalibration.clear();
    m_calibrationPass = Pass{false, CalibrationUploadSteps, 0, false};

    bool userWritten = writeParameters(0, LastUserWritten, m_refusedUser, m_userPass);
    // The store command goes out only after a whole pass, so a pass that broke off is not followed
    // by one.
    if (userWritten) {
        m_instrument.SaveUserSettings();
        userWritten = stored(m_userPass);
    }

    // The calibration pass runs whatever became of the user pass, unless a
    // stop was requested.
    bool calibrationWritten = true;
    // Both conditions are needed: the maximum says that the serial numbers matched, and the
    // setting is asked again in case it changed since. When the pass is left out,
    // calibrationWritten stays true and does not count as a failure.
    if (m_uploadMax == FullUploadSteps && calDataWrite()) {
        if (stopRequested()) {
            calibrationWritten = false;
        } else {
            m_transport.WaitSeconds(0.4);
            calibrationWritten = writeParameters(FirstCalibration, LastCalibrationWritten,
                                                 m_refusedCalibration, m_calibrationPass);
            if (calibrationWritten) {
                m_instrument.SaveCalibration();
                calibrationWritten = stored(m_calibrationPass);
                m_calibrationWritten = calibrationWritten;
            }
        }
    }

    portStrip.release();
    // Completion is told only when every pass that ran went through to its
    // store command: a calibration pass that worked after a failed user
    // pass has not written the user data. The transport has told the user
    // of every failure.
    const bool stored = userWritten && calibrationWritten;
    // A store command the instrument refused leaves its block unstored.
    const bool userStoreRefused = userWritten && !m_userPass.stored;
    // Rests on the member and not on the local flag, which is also true when no calibration pass
    // ran.
    const bool calibrationStoreRefused = m_calibrationWritten && !m_calibrationPass.stored;
    const bool refused = !m_refusedUser.isEmpty() || !m_refusedCalibration.isEmpty() ||
                         userStoreRefused || calibrationStoreRefused;
    // After a broken-off pass no message is given here.
    if (stored) {
        // What the instrument refused is told in place of the completion:
        // the load did not put the whole file into the instrument.
        if (refused)
            m_prompts.tell(DataFileTexts::uploadRefused(m_refusedUser, m_refusedCalibration,
                                                        m_state.ParamText, userStoreRefused,
                                                        calibrationStoreRefused));
        else if (m_uploadValue != UserUploadSteps)
            m_prompts.tell(DataFileTexts::uploadComplete());
        else
            m_prompts.tell(DataFileTexts::userUploadComplete());
    }
    // Reset only now, because the choice of message above reads the count: 17 means the user pass
    // alone, any other value that calibration steps were added.
    setUploadValue(0);
    return stored && !refused;
}

GateHold DataFileExchange::holdBusy() const
{
    return GateHold::from(m_controls.holdBusy);
}

GateHold DataFileExchange::holdPortStrip() const
{
    return GateHold::from(m_controls.holdPortStrip);
}

// The value is kept even without a gauge to show it, as the checksum test and the comparison take
// it for the highest parameter read.
void DataFileExchange::setDownloadMaximum(int maximum)
{
    m_downloadMax = maximum;
    if (m_controls.setDownloadMaximum)
        m_controls.setDownloadMaximum(maximum);
}

void DataFileExchange::setDownloadValue(int value)
{
    if (m_controls.setDownloadValue)
        m_controls.setDownloadValue(value);
}

// More than a gauge setting: UploadDataFile decides by m_uploadMax whether to write the
// calibration, so it is stored whether or not a callback is set.
void DataFileExchange::setUploadMaximum(int maximum)
{
    m_uploadMax = maximum;
    if (m_controls.setUploadMaximum)
        m_controls.setUploadMaximum(maximum);
}

void DataFileExchange::setUploadValue(int value)
{
    m_uploadValue = value;
    if (m_controls.setUploadValue)
        m_controls.setUploadValue(value);
}

// Without a callback the answer is no, so calibration data is written only when it was asked for.
bool DataFileExchange::calDataWrite() const
{
    return m_controls.calDataWrite && m_controls.calDataWrite();
}

// Asks the callback anew on each call, so a stop raised during a pass is seen before the next
// parameter. Without a callback nothing stops the operation.
bool DataFileExchange::stopRequested() const
{
    return m_controls.stopRequested && m_controls.stopRequested();
}
