// The "Load and Save" tab on the real main window, against the simulated
// instrument on the virtual clock: "Save to file" and "Load from file" with
// the exact bytes of the file and the exact commands on the wire.
#include "fixture.h"
#include "formrig.h"
#include "testfiles.h"

#include "controls.h"
#include "files/datafile.h"
#include "files/datafileexchange.h"
#include "files/loadsavetab.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The lines of a file without their CR LF.
QList<QByteArray> linesOf(const QByteArray &file)
{
    // A file that ends in LF splits into one extra empty piece, and an empty file into a single
    // empty piece; dropping it gives a line count equal to the number of line ends, and no lines
    // for an empty file.
    QList<QByteArray> out = file.split('\n');
    // Just one empty piece goes, so a real empty line at the end of a file still counts as a line.
    if (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    // A line without a CR stays as it is, so bytes in another line layout show up in a comparison.
    for (QByteArray &l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    return out;
}

// Undoes linesOf for a CR LF file: every line, the last one too, gets its line end, and an empty
// list gives an empty file.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// The instrument's reply layout for a value: a sign position, five digits.
QByteArray valueText(int v)
{
    // The sign is taken off with abs before padding, so the zeros come between sign and digits:
    // -250 gives "-00250" and 12345 gives " 12345". A value of more than five digits would not be
    // cut.
    return (v < 0 ? QByteArray("-") : QByteArray(" ")) +
           QByteArray::number(std::abs(v)).rightJustified(5, '0');
}

// The file an instrument's memory makes.
QByteArray fileOf(const SimInstrument &sim, int highest, const QByteArray &serial = {})
{
    // The highest parameter is included, so 25 gives the 26 lines of the short form and 63 gives
    // 64 lines, to which the serial number adds a 65th.
    QList<QByteArray> lines;
    for (int n = 0; n <= highest; ++n)
        lines << valueText(sim.param(n));
    // The serial line has a blank on both sides and no zero padding, unlike the values: "12345"
    // becomes " 12345 ".
    if (!serial.isEmpty())
        lines << " " + serial + " ";
    return joinLines(lines);
}

// The reads in the order a save must send them, from parameter 0 up to and including the highest
// one.
QStringList viewCommands(int highest)
{
    QStringList out;
    for (int n = 0; n <= highest; ++n)
        out << QStringLiteral("!VE %1").arg(n);
    return out;
}

// The "!SE" lines a file's fields make for parameters first..last.
QStringList setCommands(const QByteArray &file, int first, int last)
{
    const QList<QByteArray> lines = linesOf(file);
    QStringList out;
    for (int n = first; n <= last; ++n)
        out << QStringLiteral("!SE %1 %2").arg(n).arg(QString::fromLatin1(lines.at(n).trimmed()));
    return out;
}

// Messages show the absolute path with the platform's separators, so expected texts go through the
// same conversion.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A copy of all 64 parameters, taken before an operation and compared afterwards to show what was
// left untouched.
std::array<int, 64> memoryOf(const SimInstrument &sim)
{
    std::array<int, 64> out{};
    for (int n = 0; n < 64; ++n)
        out.at(size_t(n)) = sim.param(n);
    return out;
}

// The main window on its "Load and Save" tab with a folder for files.
struct Rig
{
    // Members are destroyed in reverse order, so the folder goes first and the window and
    // instrument in f last.
    FormRig f;
    // Points into the window that f holds; set by the constructor and not deleted here.
    LoadSaveTab *tab = nullptr;
    QTemporaryDir dir;

    // Chooses the tab and then forgets everything sent or shown until then, so a test's wire() and
    // messages() start with its own first action. A failure ends the program, because a check
    // macro in a constructor would not stop the test function that builds the Rig.
    Rig()
    {
        if (!f.clickTab(3))
            qFatal("tab 3 cannot be chosen");
        tab = f.window().loadSaveTab();
        clear();
    }

    SimInstrument &sim() { return f.rig.instrument; }
    ScriptedPrompts &prompts() { return f.rig.prompts; }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    // Empties both records together; tests with several operations call it in between so that each
    // one is compared on its own.
    void clear()
    {
        sim().clearReceived();
        prompts().clear();
    }
    // A full path inside the temporary folder; nothing is created.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Puts a file with exactly these bytes into the folder before the operation that will meet it,
    // and returns its full path.
    QString place(const QString &name, const QByteArray &bytes) const
    {
        const QString p = path(name);
        writeFile(p, bytes);
        return p;
    }

    // The answer must be queued before the click, because the dialog comes up while the click is
    // still being handled. No value stands for a cancelled dialog. The whole save runs inside the
    // click, so results can be checked as soon as this returns.
    void save(const std::optional<QString> &file)
    {
        prompts().answerFiles({file});
        QTest::mouseClick(tab->cmdDownLoad, Qt::LeftButton);
    }
    // The box is set on each call, so a load without the second argument also unticks what an
    // earlier load ticked. As with save(), the file answer is queued first and the load has ended
    // when this returns.
    void load(const std::optional<QString> &file, bool calibration = false)
    {
        tab->chkCalDataWrite->setChecked(calibration);
        prompts().answerFiles({file});
        QTest::mouseClick(tab->cmdFileLoad, Qt::LeftButton);
    }

    // The tab is idle again: its buttons, the tab strip and the port strip
    // usable, the progress bars back at 0.
    bool idle() const
    {
        // isEnabled() on a button also takes its parents into account, so these checks hold only
        // if both the button and the tab strip around it are usable again.
        return f.tabs()->isEnabled() && tab->cmdDownLoad->isEnabled() &&
               tab->cmdFileLoad->isEnabled() && f.window().fraPortSelection->isEnabled() &&
               tab->btnSaveSettings->isEnabled() && tab->prgDownload->value() == 0 &&
               tab->prgUpload->value() == 0;
    }

    // What the gates looked like some time into the operation started next.
    struct Gates
    {
        // The gates start as open and "seen" as false, so a probe that never ran cannot pass for
        // gates that were held.
        bool seen = false, tabStrip = true, download = true, fileLoad = true, portStrip = true;
    };
    // Has to be called before save() or load(), since those return only when the operation is
    // over. The time counts from now on the virtual clock, and g is written through a reference,
    // so it must live until the probe has run.
    void probeAt(Clock::Micros after, Gates &g)
    {
        f.at(f.rig.clock.now() + after, [this, &g] {
            g.seen = true;
            g.tabStrip = f.tabs()->isEnabled();
            // isEnabledTo() leaves the state of the tab strip itself out. With isEnabled() the
            // buttons would look disabled just because the strip is, and their own gates would go
            // untested.
            g.download = tab->cmdDownLoad->isEnabledTo(f.tabs());
            g.fileLoad = tab->cmdFileLoad->isEnabledTo(f.tabs());
            g.portStrip = f.window().fraPortSelection->isEnabled();
        });
    }
};

} // namespace

// Qt Test runs the slots one by one, and a slot with a "_data" partner once per row. Each run
// builds its own Rig, so no instrument memory, prompt record or file passes from one test or row
// to the next.
class TestLoadSaveTab : public QObject
{
    Q_OBJECT
private slots:
    void controls();
    void saveWritesEitherForm_data();
    void saveWritesEitherForm();
    void saveRefusesABrokenBlock_data();
    void saveRefusesABrokenBlock();
    void saveToAFileThatCannotBeWritten_data();
    void saveToAFileThatCannotBeWritten();
    void saveCancelledOrInstrumentLost();
    void loadFixtures_data();
    void loadFixtures();
    void saveLoadRoundTrip();
    void loadKeepsItsGatesUntilItEnds();
    void serialNumberDecidesTheCalibrationBlock_data();
    void serialNumberDecidesTheCalibrationBlock();
    void corruptFilesAreRefused_data();
    void corruptFilesAreRefused();
    void squareRootFiles_data();
    void squareRootFiles();
    void instrumentStopsDuringUpload_data();
    void instrumentStopsDuringUpload();
    void uploadPausesBeforeEachPass();
    void loadCancelled();
};

// Pins the texts, the starting state and the object names of the controls. It also confirms that
// the tab has index 3, which the Rig's constructor counts on.
void TestLoadSaveTab::controls()
{
    Rig r;
    LoadSaveTab *t = r.tab;
    QCOMPARE(r.f.tabs()->indexOf(t), 3);
    QCOMPARE(t->fraDownload->title(), QStringLiteral("Read from Transmitter"));
    QCOMPARE(t->fraUpload->title(), QStringLiteral("Write to Transmitter"));
    QCOMPARE(t->fraSettingsFile->title(), QStringLiteral("Write Instrument Settings to a File"));
    QCOMPARE(t->cmdDownLoad->text(), QStringLiteral("Save to file"));
    QCOMPARE(t->cmdFileLoad->text(), QStringLiteral("Load from file"));
    QCOMPARE(t->chkCalDataWrite->text(),
             QStringLiteral("Write Calibration Data for this device if available"));
    QCOMPARE(t->btnSaveSettings->text(), QStringLiteral("Write Settings"));
    QCOMPARE(t->chkPreview->text(), QStringLiteral("Preview settings file"));
    QVERIFY(!t->chkCalDataWrite->isChecked());
    QVERIFY(t->btnSaveSettings->isEnabled());
    // The lookup goes by name through the whole window; the name is also the failure text, so a
    // missing control is identified at once.
    for (const char *name : {"cmdDownLoad", "prgDownload", "cmdFileLoad", "chkCalDataWrite",
                             "prgUpload", "btnSaveSettings", "chkPreview", "ProgressBar4"})
        QVERIFY2(findControl<QWidget>(&r.f.window(), name), name);

    // Leaving the tab clears the box.
    t->chkCalDataWrite->setChecked(true);
    // The tab has to be really left and chosen again; a tick that survived could send calibration
    // data on a later load without a fresh choice.
    QVERIFY(r.f.clickTab(0));
    QVERIFY(r.f.clickTab(3));
    QVERIFY(!t->chkCalDataWrite->isChecked());
}

// Only a reply of eight decimal digits that are not all zero gives the long form. The other rows
// each break one condition: an error text, zero, a wrong length on either side of eight, or
// letters among eight characters.
void TestLoadSaveTab::saveWritesEitherForm_data()
{
    QTest::addColumn<QString>("unitReply"); // empty: the unit's own "00012345"
    QTest::addColumn<int>("highest");
    QTest::newRow("serial number: long form") << QString() << 63;
    QTest::newRow("Error: short form") << "Error" << 25;
    QTest::newRow("00000000: short form") << "00000000" << 25;
    QTest::newRow("OK: short form") << "OK" << 25;
    QTest::newRow("seven characters: short form") << "1234567" << 25;
    QTest::newRow("nine characters: short form") << "123456789" << 25;
    QTest::newRow("hexadecimal identity: short form") << "0001E240" << 25;
}

// Saves a prepared memory and compares the serial number kept, the file bytes, the commands, the
// prompts and the gates, for both forms with the same checks.
void TestLoadSaveTab::saveWritesEitherForm()
{
    QFETCH(QString, unitReply);
    QFETCH(int, highest);
    Rig r;
    if (!unitReply.isEmpty())
        r.sim().setUnitIdReply(unitReply);
    // A value with all five digits and a negative one.
    r.sim().setParam(4, -250);
    // Parameter 43 lies above 25, so this value appears in the file only in the long form, while
    // parameter 4 appears in both.
    r.sim().setParam(43, 12345);
    // Without this the two changed values would no longer agree with their block checksums and the
    // save would be refused.
    r.sim().storeChecksums();
    const QString file = r.path(QStringLiteral("unit.txt"));
    // Seeds a number that neither form could produce, so the comparison after the save tells a
    // number that was kept from one that was read.
    r.tab->state().UnitSerial = 777; // an earlier unit's

    Rig::Gates during;
    // One second in, the save is still reading parameters, so the probe sees the gates as they are
    // during the work.
    r.probeAt(Clock::ms(1000), during);
    r.save(file);
    // A failed serial query keeps the number read before.
    QCOMPARE(r.tab->state().UnitSerial, highest == 63 ? 12345.0 : 777.0);

    // Built from the simulated memory rather than from the tab's state, so the file is compared
    // with what the instrument really holds.
    const QByteArray expected =
        fileOf(r.sim(), highest, highest == 63 ? QByteArray("12345") : QByteArray());
    QCOMPARE(readFile(file), expected);
    // Guards the expected bytes themselves: 64 values and the serial line make 65 lines, values 0
    // to 25 make 26.
    QCOMPARE(linesOf(expected).size(), highest == 63 ? 65 : 26);
    // One serial query comes first, since its reply decides how far the reads go; then each
    // parameter is read once and in order.
    QCOMPARE(r.wire(), QStringList{QStringLiteral("!U")} + viewCommands(highest));
    QCOMPARE(r.messages(), QStringList{QStringLiteral("OK. File Saved as ") + native(file)});
    const auto &shown = r.prompts().shown();
    // The save dialog is the first prompt and the confirmation follows it. The dialog opens with
    // no file name suggested.
    QCOMPARE(shown.front().kind, ScriptedPrompts::Shown::Kind::SaveFile);
    QCOMPARE(shown.front().request.filter, QStringLiteral("Text (*.txt)|*.txt"));
    QVERIFY(shown.front().request.fileName.isEmpty());
    QCOMPARE(r.tab->prgDownload->maximum(), highest);
    QVERIFY(r.idle());
    // Only the tab strip and the tab's buttons are held during a save.
    QVERIFY(during.seen);
    QVERIFY(!during.tabStrip && !during.download && !during.fileLoad);
    QVERIFY(during.portStrip);
}

// Parameters 25 and 63 are the checksums of the two blocks, so a block is broken either at its sum
// or at a value the sum covers. The last row shows that the short form, which stops at 25, is not
// held up by a bad calibration block.
void TestLoadSaveTab::saveRefusesABrokenBlock_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("unitReply");
    QTest::addColumn<bool>("refused");
    QTest::newRow("user checksum") << 25 << QString() << true;
    QTest::newRow("user value changed after the store") << 3 << QString() << true;
    QTest::newRow("calibration checksum") << 63 << QString() << true;
    QTest::newRow("calibration value changed after the store") << 50 << QString() << true;
    QTest::newRow("calibration checksum, short form") << 63 << "Error" << false;
}

void TestLoadSaveTab::saveRefusesABrokenBlock()
{
    QFETCH(int, param);
    QFETCH(QString, unitReply);
    QFETCH(bool, refused);
    Rig r;
    if (!unitReply.isEmpty())
        r.sim().setUnitIdReply(unitReply);
    // Changed by one and not followed by storeChecksums(), so the stored sum and the values of
    // that block disagree.
    r.sim().setParam(param, r.sim().param(param) + 1);
    // The target already exists with other contents, which shows whether a refused save leaves an
    // existing file alone.
    const QString file = r.place(QStringLiteral("old.txt"), "old contents\r\n");
    r.save(file);
    if (refused) {
        QCOMPARE(r.messages(),
                 QStringList{QStringLiteral("Communication error! Please try again.")});
        // The one prompt is the error message, so the blocks are judged before a file name is
        // asked for.
        QCOMPARE(r.prompts().shown().size(), 1); // no save dialog
        QCOMPARE(readFile(file), QByteArray("old contents\r\n"));
    } else {
        // In the accepted row the old contents are replaced completely by the 26 values.
        QCOMPARE(readFile(file), fileOf(r.sim(), 25));
    }
    QVERIFY(r.idle());
}

void TestLoadSaveTab::saveToAFileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("folder that does not exist") << "missing";
    QTest::newRow("name of a folder") << "folder";
    QTest::newRow("existing file in a read-only folder") << "readonly";
}

// Three kinds of unwritable target must give the same warning with path and reason, leave nothing
// behind, and let the next save succeed.
void TestLoadSaveTab::saveToAFileThatCannotBeWritten()
{
    QFETCH(QString, where);
    Rig r;
    QString file;
    QByteArray before;
    if (where == QLatin1String("missing")) {
        file = r.path(QStringLiteral("missing/unit.txt"));
    } else if (where == QLatin1String("folder")) {
        file = r.path(QStringLiteral("unit.txt"));
        // A folder takes the very name the save wants, so the path exists but cannot be opened as
        // a file.
        QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("unit.txt")));
    } else {
        const QString folder = r.path(QStringLiteral("ro"));
        QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("ro")));
        file = folder + QStringLiteral("/unit.txt");
        before = "an earlier save\r\n";
        QVERIFY(writeFile(file, before));
        // The folder stays readable and can be entered, but no file in it can be created, replaced
        // or removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Some users, such as root, can write in spite of the permissions. The row would then
        // prove nothing, so it is skipped, after the write permission is put back so that the
        // temporary folder can be cleared.
        if (writeFile(folder + QStringLiteral("/probe"), "x")) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("folder permissions do not hold for this user");
        }
    }

    r.save(file);
    const QStringList shown = r.messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.front().startsWith(QStringLiteral("The file could not be written: ") +
                                      native(file) + QStringLiteral("\r\n")),
             qPrintable(shown.front()));
    // Strictly longer than the fixed text and the path, so some reason must follow the line break;
    // its wording depends on the system and is not compared.
    QVERIFY(shown.front().size() > (QStringLiteral("The file could not be written: ") +
                                    native(file) + QStringLiteral("\r\n"))
                                       .size()); // with the reason
    QCOMPARE(r.prompts().shown().back().message.icon, Prompts::Icon::Warning);
    // Only the read-only row has earlier contents; they must survive the failed save byte for
    // byte.
    if (!before.isEmpty()) {
        QCOMPARE(readFile(file), before);
        // The permission is given back so that the temporary folder can be removed at the end of
        // the test.
        QFile::setPermissions(QFileInfo(file).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("unit.txt")}); // no temporary file left
    } else {
        // Asks for a regular file and not for mere existence, because in the folder row the path
        // does exist, as a folder.
        QVERIFY(!QFileInfo(file).isFile());
    }
    QVERIFY(r.idle());

    // The next save to a good place works.
    r.clear();
    // Uses the same window, so anything the failed save left locked or half done would show here.
    const QString good = r.path(QStringLiteral("good.txt"));
    r.save(good);
    QCOMPARE(readFile(good), fileOf(r.sim(), 63, "12345"));
}

void TestLoadSaveTab::saveCancelledOrInstrumentLost()
{
    Rig r;
    r.save(std::nullopt);
    QVERIFY(r.messages().isEmpty());
    // "!U" and 64 reads: the instrument is read completely before the dialog appears, so
    // cancelling saves no traffic but leaves no file.
    QCOMPARE(r.wire().size(), 65);
    QVERIFY(QDir(r.dir.path()).entryList(QDir::Files).isEmpty());
    QVERIFY(r.idle());

    // A dead instrument: "!U" and "!VE 0" each end in the device-lost
    // message; no dialog, no file.
    r.clear();
    r.sim().setSilent(true);
    // The bar is moved off 0 beforehand; idle() then proves that the failed save resets it, and
    // not merely that it was never touched.
    r.tab->prgDownload->setValue(7);
    r.save(r.path(QStringLiteral("never.txt")));
    QCOMPARE(r.messages(), (QStringList{kLost, kLost}));
    // Two prompts, both of them messages, so no save dialog came up.
    QCOMPARE(r.prompts().shown().size(), 2);
    QVERIFY(!QFileInfo::exists(r.path(QStringLiteral("never.txt"))));
    QVERIFY(r.idle());
}

// The second row ticks the box for a file that has no calibration block, where the tick must have
// no effect. The third leaves it unticked for a file that has one.
void TestLoadSaveTab::loadFixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unitReply");
    QTest::addColumn<bool>("calibration");
    QTest::newRow("short form") << "shortform.txt"
                                << "Error" << false;
    QTest::newRow("short form, box ticked") << "shortform.txt" << QString() << true;
    QTest::newRow("long form, user block") << "longform.txt" << QString() << false;
    QTest::newRow("long form with calibration") << "longform.txt" << QString() << true;
}

// Loads the stored files and follows them through: the commands sent, the message, the memory
// afterwards, the gates, and for some rows a second save.
void TestLoadSaveTab::loadFixtures()
{
    QFETCH(QString, name);
    QFETCH(QString, unitReply);
    QFETCH(bool, calibration);
    Rig r;
    if (!unitReply.isEmpty())
        r.sim().setUnitIdReply(unitReply);
    const QByteArray file = fixture(qPrintable(name));
    const QString path = QStringLiteral(TX_FILES_FIXTURES "/") + name;
    // Calibration data is written only if the box is ticked and the file holds it; most
    // expectations below depend on this one value.
    const bool writesCalibration = calibration && name == QLatin1String("longform.txt");
    const std::array<int, 64> before = memoryOf(r.sim());

    Rig::Gates during;
    r.probeAt(Clock::ms(2000), during);
    r.load(path, calibration);

    // The serial query and the read of parameter 42 come before any write. Parameters 0 to 16
    // follow and are stored with "!SU", then 26 to 62 with "!SC" if calibration is written.
    QStringList expected{QStringLiteral("!U"), QStringLiteral("!VE 42")};
    expected += setCommands(file, 0, 16);
    expected << QStringLiteral("!SU");
    if (writesCalibration)
        expected += setCommands(file, 26, 62) << QStringLiteral("!SC");
    QCOMPARE(r.wire(), expected);
    // The commands as an earlier version's file makes them.
    QVERIFY(r.wire().contains(QStringLiteral("!SE 0 01234")));
    QVERIFY(r.wire().contains(QStringLiteral("!SE 4 -00050")));
    QVERIFY(r.wire().contains(QStringLiteral("!SE 16 00007")));
    // Parameters 0 to 16 are 17 commands and 26 to 62 are 37, so a load with calibration sends 54.
    QCOMPARE(r.wire().filter(QRegularExpression(QStringLiteral("^!SE "))).size(),
             writesCalibration ? 17 + 37 : 17);
    // The file has lines for these parameters too, but they must not be sent; 25 and 63 are the
    // checksums, which the store commands take care of.
    for (int n : {17, 18, 19, 20, 21, 22, 23, 24, 25, 63})
        QVERIFY(r.wire().filter(QRegularExpression(QStringLiteral("^!SE %1 ").arg(n))).isEmpty());

    QCOMPARE(r.messages(),
             QStringList{writesCalibration
                             ? QStringLiteral("         Upload Complete.\r\n\r\nUser & "
                                              "Calibration Data Written.")
                             : QStringLiteral("Upload of User Data Complete.")});
    const QList<QByteArray> lines = linesOf(file);
    // Each written parameter must hold the file's value and the others their old one. The
    // checksums at 25 and 63 are left out, since storing a block may change them; their validity
    // is checked after the loop.
    for (int n = 0; n < 64; ++n) {
        const bool written = n <= 16 || (writesCalibration && n >= 26 && n <= 62);
        if (written)
            QCOMPARE(r.sim().param(n), lines.at(n).trimmed().toInt());
        else if (n != 25 && n != 63)
            QCOMPARE(r.sim().param(n), before.at(size_t(n)));
    }
    QVERIFY(r.sim().userChecksumValid());
    QVERIFY(r.sim().calibrationChecksumValid());
    QCOMPARE(r.tab->prgUpload->maximum(), writesCalibration ? 55 : 17);
    QVERIFY(r.idle());
    QVERIFY(during.seen);
    QVERIFY(!during.tabStrip && !during.download && !during.fileLoad && !during.portStrip);

    // The fixtures were written from an instrument whose unwritten
    // parameters are the simulated unit's, so saving it again gives the
    // same file byte for byte.
    if (writesCalibration || (name == QLatin1String("shortform.txt") && !unitReply.isEmpty())) {
        // A short file comes back only from a unit whose serial query fails. With the simulated
        // unit's own serial number the save would make 65 lines, so the ticked short row is left
        // out here.
        r.clear();
        const QString again = r.path(QStringLiteral("again.txt"));
        r.save(again);
        QCOMPARE(readFile(again), file);
    }
}

// Save, change the instrument, load, save again: both files must be equal, once in each form and
// each time with a fresh instrument.
void TestLoadSaveTab::saveLoadRoundTrip()
{
    for (const bool longForm : {false, true}) {
        Rig r;
        if (!longForm)
            r.sim().setUnitIdReply(QStringLiteral("Error"));
        const QString first = r.path(QStringLiteral("first.txt"));
        r.save(first);
        const QByteArray saved = readFile(first);
        QCOMPARE(linesOf(saved).size(), longForm ? 65 : 26);

        // The instrument is changed in both blocks, then the file restores it.
        for (int n : {0, 1, 5, 16, 26, 30, 62})
            r.sim().setParam(n, r.sim().param(n) + 7);
        // Stored again so that the changed memory is a consistent one that differs from the file,
        // not a broken block.
        r.sim().storeChecksums();
        r.clear();
        // Only the long form carries calibration data, so the box follows the form. In the short
        // pass 26, 30 and 62 keep their changed values, which the second save does not read.
        r.load(first, longForm);
        r.clear();
        const QString second = r.path(QStringLiteral("second.txt"));
        r.save(second);
        QCOMPARE(readFile(second), saved);
    }
}

void TestLoadSaveTab::loadKeepsItsGatesUntilItEnds()
{
    // The upload runs inside the load: it gives the port strip back before
    // its completion message, while the tab strip and the tab's buttons stay
    // off until the load ends.
    Rig r;
    const QString file = r.path(QStringLiteral("unit.txt"));
    r.save(file);
    r.clear();
    QList<bool> offAtMessage;
    // The handler runs while the message is up, the only moment at which the port strip is free
    // and the rest still held. Each entry is true if that control is off.
    r.prompts().onMessage([&](const Prompts::Message &) {
        offAtMessage = {!r.f.tabs()->isEnabled(), !r.f.window().fraPortSelection->isEnabled(),
                        !r.tab->cmdFileLoad->isEnabledTo(r.f.tabs()),
                        !r.tab->cmdDownLoad->isEnabledTo(r.f.tabs())};
    });
    r.load(file, true);
    // The handler refers to local variables, so it is taken out once the load is over.
    r.prompts().onMessage({});
    // With exactly one message the handler ran once, so the list below belongs to the completion
    // message and no other.
    QCOMPARE(r.messages(), QStringList{DataFileTexts::uploadComplete()});
    // In the handler's order: tab strip off, port strip on again, load button off, save button
    // off.
    QCOMPARE(offAtMessage, (QList<bool>{true, false, true, true}));
    QVERIFY(r.idle());
}

// The question comes only if the box is ticked and a usable serial number differs from the file's.
// An unusable one, "Error" or all zeros, quietly limits the load to the user block. Answers are
// kept as int in the table and turned back in the test.
void TestLoadSaveTab::serialNumberDecidesTheCalibrationBlock_data()
{
    QTest::addColumn<QString>("unitReply"); // empty: the file's own unit
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("answer"); // to the question, if it comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("written"); // "", "user", "both"
    const int ok = int(Prompts::Answer::Ok);
    const int cancel = int(Prompts::Answer::Cancel);
    QTest::newRow("same unit, ticked") << QString() << true << ok << false << "both";
    QTest::newRow("same unit, not ticked") << QString() << false << ok << false << "user";
    QTest::newRow("other unit, ticked, Cancel") << "00054321" << true << cancel << true << "";
    QTest::newRow("other unit, ticked, OK") << "00054321" << true << ok << true << "user";
    QTest::newRow("other unit, not ticked") << "00054321" << false << ok << false << "user";
    QTest::newRow("serial query answered Error") << "Error" << true << ok << false << "user";
    QTest::newRow("serial number 00000000") << "00000000" << true << ok << false << "user";
}

// Checks for each row whether the question came and which of the two blocks reached the
// instrument, by the commands as well as by the memory.
void TestLoadSaveTab::serialNumberDecidesTheCalibrationBlock()
{
    QFETCH(QString, unitReply);
    QFETCH(bool, ticked);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, written);
    Rig r;
    if (!unitReply.isEmpty())
        r.sim().setUnitIdReply(unitReply);
    const std::array<int, 64> before = memoryOf(r.sim());
    r.prompts().answerMessages({Prompts::Answer(answer)});
    r.load(QStringLiteral(TX_FILES_FIXTURES "/longform.txt"), ticked);

    const QString question =
        QStringLiteral("Calibration data is available, but not for this device. \r\n"
                       "Do you want to proceed to upload User data only? ");
    const QStringList shown = r.messages();
    QCOMPARE(shown.contains(question), asked);
    if (asked) {
        // Prompt 0 is the open dialog, so the question is prompt 1.
        QCOMPARE(r.prompts().shown().at(1).message.buttons, Prompts::Buttons::OkCancel);
        QCOMPARE(shown.front(), question);
    }
    const QStringList wire = r.wire();
    const qsizetype sets = wire.filter(QRegularExpression(QStringLiteral("^!SE "))).size();
    if (written.isEmpty()) {
        // Cancel ends the load straight after the serial query; not even parameter 42 is read.
        QCOMPARE(wire, QStringList{QStringLiteral("!U")});
        QCOMPARE(shown, QStringList{question});
        QVERIFY(memoryOf(r.sim()) == before);
    } else if (written == QLatin1String("user")) {
        QCOMPARE(sets, 17);
        QVERIFY(wire.contains(QStringLiteral("!SU")) && !wire.contains(QStringLiteral("!SC")));
        QCOMPARE(shown.back(), QStringLiteral("Upload of User Data Complete."));
        // The whole upper part, including the calibration checksum at 63, must be as before.
        for (int n = 26; n < 64; ++n)
            QCOMPARE(r.sim().param(n), before.at(size_t(n)));
    } else {
        // 17 user and 37 calibration values, with the calibration store as the very last command.
        QCOMPARE(sets, 54);
        QVERIFY(wire.endsWith(QStringLiteral("!SC")));
        QVERIFY(shown.back().endsWith(QStringLiteral("User & Calibration Data Written.")));
    }
    QVERIFY(r.idle());
}

// Most rows damage the long fixture in one place, so the line count is right and only that field
// can cause the refusal. The unticked rows with a bad calibration or serial field show that the
// whole file is judged, even the part that would not be written.
void TestLoadSaveTab::corruptFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ticked");
    // A long-form file for another serial number with the box ticked asks
    // its question before the file is judged.
    QTest::addColumn<bool>("asked");
    const QList<QByteArray> full = linesOf(fixture("longform.txt"));
    const QByteArray shortForm = fixture("shortform.txt");
    // Cuts after n lines; 64 of them is a long form that lacks only its serial line.
    auto first = [&](int n) { return joinLines(full.mid(0, n)); };
    // Works on a copy, so each row starts from the undamaged file. The index must be one of the 65
    // lines, 64 being the serial line.
    auto withLine = [&](int index, const QByteArray &text) {
        QList<QByteArray> l = full;
        l[index] = text;
        return joinLines(l);
    };
    QTest::newRow("empty file") << QByteArray() << false << false;
    QTest::newRow("25 fields") << first(25) << false << false;
    QTest::newRow("26 fields and an empty line") << shortForm + "\r\n" << false << false;
    QTest::newRow("26 fields and blanks") << shortForm + "   " << false << false;
    QTest::newRow("27 fields") << first(27) << false << false;
    QTest::newRow("64 fields") << first(64) << true << false;
    // The blank line makes up the count of 65, so the file passes for a long form with another
    // serial number and the question comes first; with 64 lines there is no question.
    QTest::newRow("blank line 65") << first(64) + "   \r\n" << true << true;
    QTest::newRow("field of 1 character") << withLine(5, "5") << false << false;
    QTest::newRow("field of 9 characters") << withLine(5, "123456789") << false << false;
    QTest::newRow("calibration field of 9 characters")
        << withLine(40, "123456789") << false << false;
    QTest::newRow("serial field of 9 characters") << withLine(64, "123456789") << false << false;
    QTest::newRow("serial field of 9 characters, ticked")
        << withLine(64, "123456789") << true << true;
    QTest::newRow("same serial, ticked, bad calibration field")
        << withLine(40, "1 2") << true << false;
    QTest::newRow("blank inside a field") << withLine(7, "00 100") << false << false;
    QTest::newRow("letter inside a field") << withLine(7, " 00A00") << false << false;
    // Five characters is an acceptable length, so this row fails on its content; the next one does
    // the same with three characters.
    QTest::newRow("several values in one field") << withLine(0, "0 0 0") << false << false;
    QTest::newRow("several values in a short field") << withLine(16, "0 0") << false << false;
    QTest::newRow("plus sign") << withLine(1, "+00025") << false << false;
    QTest::newRow("comma") << withLine(1, "1,000") << false << false;
    QTest::newRow("quoted") << withLine(1, "\"0025\"") << false << false;
    // The literal is split because "\025" would be read as one octal escape, and the length 5 is
    // given because the bytes would otherwise end at the NUL.
    QTest::newRow("NUL byte") << withLine(1, QByteArray("00\0"
                                                        "25",
                                                        5))
                              << false << false;
}

// A refused file must leave the instrument as it was, whatever is wrong with the file and whether
// or not the box is ticked.
void TestLoadSaveTab::corruptFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ticked);
    QFETCH(bool, asked);
    Rig r;
    const std::array<int, 64> before = memoryOf(r.sim());
    r.load(r.place(QStringLiteral("corrupt.txt"), file), ticked);

    QStringList expected{QStringLiteral("Sorry, This data file is corrupted or incompatible!")};
    // The question is answered before the file is judged, so its text stands ahead of the error.
    if (asked)
        expected.prepend(QStringLiteral("Calibration data is available, but not for this device. "
                                        "\r\nDo you want to proceed to upload User data only? "));
    QCOMPARE(r.messages(), expected);
    const Prompts::Message &m = r.prompts().shown().back().message;
    QCOMPARE(m.title, QStringLiteral("File Error"));
    QCOMPARE(m.icon, Prompts::Icon::Warning);
    // The serial query goes out before the file is judged; nothing else.
    QCOMPARE(r.wire(), QStringList{QStringLiteral("!U")});
    QVERIFY(memoryOf(r.sim()) == before);
    QVERIFY(r.idle());
}

void TestLoadSaveTab::squareRootFiles_data()
{
    QTest::addColumn<QString>("issue");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("optionBits");
    QTest::newRow("square root file, option fitted")
        << "E740A03" << QByteArray(" 00002") << true << 2;
    QTest::newRow("square root file, no option") << "E741S01" << QByteArray(" 00002") << false << 1;
    QTest::newRow("custom units file, no option") << "E741S01" << QByteArray(" 00001") << true << 1;
}

void TestLoadSaveTab::squareRootFiles()
{
    QFETCH(QString, issue);
    QFETCH(QByteArray, mode);
    QFETCH(bool, loads);
    QFETCH(int, optionBits);
    Rig r;
    r.sim().loadVariant(issue);
    // What an earlier read left must not decide.
    r.f.rig.utils.SqrtAvailable = !(optionBits & 2);
    r.f.rig.utils.OptionBits = 0;
    QList<QByteArray> lines = linesOf(fixture("shortform.txt"));
    // Replaces parameter 2 alone, so the rest of the file stays a valid short form.
    lines[2] = mode;
    const QString path = r.place(QStringLiteral("mode.txt"), joinLines(lines));
    const std::array<int, 64> before = memoryOf(r.sim());
    r.load(path);

    QCOMPARE(r.f.rig.utils.OptionBits, optionBits);
    QCOMPARE(r.f.rig.utils.SqrtAvailable, bool(optionBits & 2));
    if (loads) {
        QCOMPARE(r.wire().filter(QRegularExpression(QStringLiteral("^!SE "))).size(), 17);
        QCOMPARE(r.sim().param(2), mode.trimmed().toInt());
        QCOMPARE(r.messages(), QStringList{QStringLiteral("Upload of User Data Complete.")});
    } else {
        // Refused after the option was read and before the first write, so the memory is
        // unchanged.
        QCOMPARE(r.wire(), (QStringList{QStringLiteral("!U"), QStringLiteral("!VE 42")}));
        QCOMPARE(r.messages(),
                 QStringList{native(path) + QStringLiteral(" cannot be used with this "
                                                           "transmitter.\r\rSquare root scaling "
                                                           "is not available.")});
        QVERIFY(memoryOf(r.sim()) == before);
    }
    QVERIFY(r.idle());
}

void TestLoadSaveTab::instrumentStopsDuringUpload_data()
{
    // The last "!SE" answered in each pass: -1 the pass never starts, 62
    // the whole pass goes through.
    QTest::addColumn<int>("lastUser");
    QTest::addColumn<int>("lastCalibration");
    QTest::addColumn<bool>("recovers");
    QTest::newRow("user pass, stays silent") << 5 << -1 << false;
    QTest::newRow("user pass, answers again for the calibration pass") << 5 << 62 << true;
    QTest::newRow("calibration pass") << 16 << 35 << false;
}

// The simulated instrument stops answering after a set number of commands. The commands it heard,
// the stored checksum and the messages must then fit the point where it stopped.
void TestLoadSaveTab::instrumentStopsDuringUpload()
{
    QFETCH(int, lastUser);
    QFETCH(int, lastCalibration);
    QFETCH(bool, recovers);
    Rig r;
    const QByteArray file = fixture("longform.txt");
    const int checksumBefore = r.sim().param(25);
    const bool userStored = lastUser == 16;
    // "!U", "!VE 42", the user pass as far as it goes (and "!SU" after a
    // whole one), the calibration pass as far as it goes; then nothing.
    int answered = 2 + lastUser + 1 + (userStored ? 1 : 0);
    if (userStored)
        answered += lastCalibration - 26 + 1;
    // Row 1: 2 + 5 + 1 = 8 commands are answered, the two queries and parameters 0 to 5. Row 3: 2
    // + 16 + 1 + 1 = 20 up to "!SU", then 35 - 26 + 1 = 10 more, which makes 30.
    r.sim().stopAfter(answered);
    // In the recovering row the instrument answers again as soon as the first loss is shown,
    // before the calibration pass begins.
    if (recovers)
        r.prompts().onMessage([&r](const Prompts::Message &m) {
            if (m.text == kLost)
                r.sim().stopAfter(-1);
        });
    r.load(QStringLiteral(TX_FILES_FIXTURES "/longform.txt"), true);

    QStringList expected{QStringLiteral("!U"), QStringLiteral("!VE 42")};
    expected += setCommands(file, 0, lastUser);
    if (userStored)
        expected << QStringLiteral("!SU");
    // With -1 the calibration pass adds nothing to the expected commands.
    if (lastCalibration >= 26)
        expected += setCommands(file, 26, lastCalibration);
    // "!SC" follows only a pass that went through to parameter 62; a broken pass must not be
    // stored.
    if (lastCalibration == 62)
        expected << QStringLiteral("!SC");
    QCOMPARE(r.wire(), expected);
    QCOMPARE(r.wire().contains(QStringLiteral("!SU")), userStored);
    // Without "!SU" the user checksum keeps its old value although some user values have already
    // changed.
    if (!userStored)
        QCOMPARE(r.sim().param(25), checksumBefore);
    // The loss is told by the transport; no completion is claimed, not even
    // when the calibration pass went through after the user pass failed.
    const QStringList lost =
        recovers || userStored ? QStringList{kLost} : QStringList{kLost, kLost};
    // In row 1 both passes are tried and each one loses the instrument, hence two messages; in the
    // other rows only one pass fails.
    QCOMPARE(r.messages(), lost);
    QVERIFY(r.idle());
}

void TestLoadSaveTab::uploadPausesBeforeEachPass()
{
    Rig r;
    r.load(QStringLiteral(TX_FILES_FIXTURES "/longform.txt"), true);
    // The time at which the instrument first heard exactly this line, or -1 if it never did.
    auto heardAt = [&r](const QString &line) -> Clock::Micros {
        for (const SimInstrument::Received &x : r.sim().received())
            if (x.line == line)
                return x.at;
        return -1;
    };
    const Clock::Micros option = heardAt(QStringLiteral("!VE 42"));
    const Clock::Micros firstUser = heardAt(QStringLiteral("!SE 0 01234"));
    const Clock::Micros storeUser = heardAt(QStringLiteral("!SU"));
    const QStringList wire = r.wire();
    // Matches any value for parameter 26, so the test needs only its position; the received list
    // has the same order as the wire, so the index serves for both.
    const qsizetype firstCal = wire.indexOf(QRegularExpression(QStringLiteral("!SE 26 .*")));
    // Must come before the lookup by index, which needs a valid position.
    QVERIFY(option >= 0 && firstUser >= 0 && storeUser >= 0 && firstCal >= 0);
    const Clock::Micros firstCalibration = r.sim().received().at(firstCal).at;
    // 0.4 s before the user pass; 0.4 s after "!SU" and 0.4 s more before
    // the calibration pass.
    QVERIFY2(firstUser - option >= Clock::ms(400), qPrintable(QString::number(firstUser - option)));
    // 400 ms after the store and 400 ms before the pass make 800. These are lower limits, since
    // the commands themselves may take time as well.
    QVERIFY2(firstCalibration - storeUser >= Clock::ms(800),
             qPrintable(QString::number(firstCalibration - storeUser)));
}

void TestLoadSaveTab::loadCancelled()
{
    Rig r;
    r.load(std::nullopt, true);
    // Unlike a save, a load asks for the file first, so a cancelled dialog sends nothing at all.
    QVERIFY(r.wire().isEmpty());
    QVERIFY(r.messages().isEmpty());
    const auto &shown = r.prompts().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front().kind, ScriptedPrompts::Shown::Kind::OpenFile);
    QCOMPARE(shown.front().request.filter, QStringLiteral("Text (*.txt)|*.txt"));
    QVERIFY(r.idle());

    // A file that is not there is a corrupt file.
    r.clear();
    // The missing file is noticed only after the serial query, so "!U" is still sent, just as for
    // a file with bad contents.
    r.load(r.path(QStringLiteral("not-there.txt")));
    QCOMPARE(r.messages(),
             QStringList{QStringLiteral("Sorry, This data file is corrupted or incompatible!")});
    QCOMPARE(r.wire(), QStringList{QStringLiteral("!U")});
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so its generated moc code has to be included after it.
QTEST_MAIN(TestLoadSaveTab)
#include "tst_loadsavetab.moc"
