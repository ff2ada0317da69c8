// The setup report: its 30 lines byte for byte, the default file name, and
// "Write Settings" on the real main window against the simulated instrument
// on the virtual clock (the two reads, the dialog, the overwrite question,
// the stored keys and the preview through the processes seam).
#include "fixture.h"
#include "formrig.h"
#include "localescope.h"
#include "testfiles.h"

#include "calibration/calibrationpage.h"
#include "controls.h"
#include "files/datafileexchange.h"
#include "files/loadsavetab.h"
#include "files/setupreport.h"
#include "platform/texteditor.h"
#include "settings/settingsmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The day as the default file name spells it, without separators: 25 December 2020 gives 25122020.
// The date inside the report is spelled by SetupReport::dateText instead, so the two are not
// interchangeable.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
}

// The main window on its "Load and Save" tab, a folder for reports.
struct Rig
{
    FormRig f;
    // Borrowed from the window that f holds, and set once the constructor has chosen the tab. It
    // must not be used after f is gone.
    LoadSaveTab *tab = nullptr;
    QTemporaryDir dir;

    // Brings the window to the state every test starts from. The identity set here is only a
    // default: "Write Settings" reads the instrument anew, so a test can still change the reply
    // after the constructor and before the click.
    explicit Rig(FormRigOptions options = {}) : f(std::move(options))
    {
        // Painting is switched off: the tests read properties of the widgets and never look at
        // pixels.
        f.form->setUpdatesEnabled(false);
        // QVERIFY would only return from the constructor and let the test run on with a null tab,
        // so a failure here ends the whole program.
        if (!f.clickTab(3))
            qFatal("tab 3 cannot be chosen");
        tab = f.window().loadSaveTab();
        sim().setUnitIdReply(QStringLiteral("00012345"));
        // Has to come last. It drops what starting the form and choosing the tab left behind, so
        // that wire() and messages() begin with the test's own click.
        clear();
    }
    SimInstrument &sim() { return f.rig.instrument; }
    ScriptedPrompts &prompts() { return f.rig.prompts; }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    const QList<RecordedProcesses::Start> &starts() const { return f.rig.processes.starts(); }
    QString stored(const QString &key) const
    {
        return f.rig.settings.get(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                                  key, QStringLiteral("<none>"));
    }
    void store(const QString &key, const QString &value)
    {
        f.rig.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection, key,
                            value);
    }
    // Forgets the commands received and the prompts shown. The recorded process starts and the
    // stored settings stay, so starts() counts from the construction of the Rig.
    void clear()
    {
        sim().clearReceived();
        prompts().clear();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // "Write Settings", the dialog answering with file.
    void writeSettings(const std::optional<QString> &file)
    {
        // The answer has to be queued before the click, because the reads, the dialog and the
        // writing have all run by the time mouseClick returns. std::nullopt stands for a cancelled
        // dialog.
        prompts().answerFiles({file});
        QTest::mouseClick(tab->btnSaveSettings, Qt::LeftButton);
    }
    // The save dialogs shown.
    QList<Prompts::FileRequest> dialogs() const
    {
        // The prompts keep messages and dialogs in one list, so the save dialogs are picked out by
        // their kind, in the order they were shown.
        QList<Prompts::FileRequest> out;
        for (const ScriptedPrompts::Shown &s : f.rig.prompts.shown())
            if (s.kind == ScriptedPrompts::Shown::Kind::SaveFile)
                out << s.request;
        return out;
    }
    // What has to hold again after each way out of "Write Settings", be it success, refusal,
    // cancel or a lost instrument: the tabs, the port selection and the button can be used and the
    // bar is back at 0.
    bool idle() const
    {
        return f.tabs()->isEnabled() && f.window().fraPortSelection->isEnabled() &&
               tab->btnSaveSettings->isEnabled() && tab->ProgressBar4->value() == 0;
    }
};

// The report the window writes today for the fixture's instrument.
QByteArray expectedReport(const char *name)
{
    QByteArray bytes = fixture(name);
    // The fixture holds a placeholder because the window writes the current day. The replacement
    // comes from SetupReport::dateText itself, so this comparison does not prove the spelling of
    // the date; dateSeparator does that with fixed dates.
    bytes.replace("DD/MM/YYYY", SetupReport::dateText(QDate::currentDate()).toLatin1());
    return bytes;
}

// Compares a written report with its fixture; on a difference the file
// written is kept beside the build's temporary files to look at.
bool sameAsFixture(const QString &path, const char *name)
{
    // Compared as raw bytes, so a line end of LF alone in place of CR LF counts as a difference.
    const QByteArray actual = readFile(path);
    if (actual == expectedReport(name))
        return true;
    // The Rig's own folder is deleted together with the Rig, so the copy goes to the system's
    // temporary folder, for example as setupreport_e740a03.txt.actual.
    writeFile(QDir::temp().filePath(QLatin1String(name) + QStringLiteral(".actual")), actual);
    return false;
}

} // namespace

// The first tests call the functions of SetupReport directly with fixed dates and locales. The
// later ones each build their own Rig, click "Write Settings" and check what reached the wire, the
// prompts, the disk, the settings and the recorded process starts. A slot ending in _data fills a
// table, and Qt Test runs the slot of the same name once for each row. The tests share no state
// but the default locale.
class TestSetupReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportLines();
    void dateSeparator_data();
    void dateSeparator();
    void defaultFileName_data();
    void defaultFileName();
    void everyControlOfTheReportExists();
    void writeSettingsWritesTheReport();
    void reportOfAnInstrumentWithoutRelays();
    void notAvailableUnitId();
    void unitIdCannotLeaveTheFolder();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void fileThatCannotBeWritten_data();
    void fileThatCannotBeWritten();
    void failedReadsWriteNoReport_data();
    void failedReadsWriteNoReport();
    void dialogCancelled();
    void statusSaysWhereTheReportWent_data();
    void statusSaysWhereTheReportWent();
    void previewOnAndOff();
    void previewSurvivesARestart_data();
    void previewSurvivesARestart();
    void editorOnAPathWithBlanks();
};

// Qt Test calls this once, before the first test, and the default locale then holds for the rest
// of the program. dateSeparator passes its own locale and does not depend on it.
void TestSetupReport::initTestCase()
{
    // The fixtures write dates and numbers the British way.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
}

void TestSetupReport::reportLines()
{
    // The builder alone: every line's label and value, CR LF, the empty
    // lines, "Display High = " against the form's "Display Hi".
    const auto textOf = [](const char *control) {
        // Each control answers with its own name in angle brackets, so the expected file shows
        // which control feeds which line, and two swapped controls would be noticed.
        return QStringLiteral("<%1>").arg(QLatin1String(control));
    };
    const QByteArray bytes = SetupReport::reportText(textOf, QDate(2020, 12, 25));
    QCOMPARE(bytes, fixture("setupreport_names.txt"));
    // Splitting at LF leaves the CR at the end of each piece and adds an empty piece after the
    // last LF, hence 31 pieces for 30 lines. The indexes below count from 0, so 2, 5 and 26 are
    // the third, sixth and 27th line.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 31); // 30 lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i : {2, 5, 26})
        QCOMPARE(lines[i], QByteArray("\r"));
    QCOMPARE(lines[17], QByteArray("Display High = <dshi>\r"));
}

void TestSetupReport::dateSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("date");
    QTest::newRow("en_GB") << "en_GB"
                           << "25/12/2020";
    // Only the separator follows the locale. The order stays day, month, year, so en_US gives
    // 25/12/2020 and not 12/25/2020.
    QTest::newRow("en_US") << "en_US"
                           << "25/12/2020";
    QTest::newRow("de_DE") << "de_DE"
                           << "25.12.2020";
    QTest::newRow("nl_NL") << "nl_NL"
                           << "25-12-2020";
}

void TestSetupReport::dateSeparator()
{
    QFETCH(QString, locale);
    QFETCH(QString, date);
    QCOMPARE(SetupReport::dateText(QDate(2020, 12, 25), QLocale(locale)), date);
    // Day and month keep their leading zeros: 5 January 2021 has to come out as ten characters,
    // 05/01/2021 in the British form.
    QCOMPARE(SetupReport::dateText(QDate(2021, 1, 5), QLocale(locale)).size(), 10);
}

void TestSetupReport::defaultFileName_data()
{
    QTest::addColumn<QString>("unitId");
    QTest::addColumn<QString>("name");
    QTest::newRow("serial") << "00012345"
                            << "00012345_25122020_Setup.txt";
    // A blank inside the identity is kept, as are the hyphen and the underscore in the next row.
    QTest::newRow("not available") << "Not Available"
                                   << "Not Available_25122020_Setup.txt";
    QTest::newRow("hexadecimal") << "00AB-C_9"
                                 << "00AB-C_9_25122020_Setup.txt";
    // Each character that is not allowed becomes one underscore, without merging neighbours: four
    // dots and two slashes give six underscores before "ab". No separator is left that could lead
    // to another folder.
    QTest::newRow("parent folder") << "../../ab"
                                   << "______ab_25122020_Setup.txt";
    QTest::newRow("backslash") << "..\\x\\y"
                               << "___x_y_25122020_Setup.txt";
    // The seven characters after the C give seven underscores, and the one that stands before the
    // date makes eight.
    QTest::newRow("drive and wildcards") << "C:*?\"<>|"
                                         << "C________25122020_Setup.txt";
    // The accented letter and the superscript three are replaced as well, though Unicode counts
    // them as a letter and a number. Tab, letter and superscript give three underscores, and the
    // last one in the name is the separator.
    QTest::newRow("control and other characters")
        << QStringLiteral("a\tb\u00e9\u00b3") << "a_b___25122020_Setup.txt";
    QTest::newRow("empty") << ""
                           << "_25122020_Setup.txt";
}

void TestSetupReport::defaultFileName()
{
    QFETCH(QString, unitId);
    QFETCH(QString, name);
    QCOMPARE(SetupReport::defaultFileName(unitId, QDate(2020, 12, 25)), name);
}

void TestSetupReport::everyControlOfTheReportExists()
{
    // The report finds its values by control name: each must exist.
    Rig r;
    // Some lines, such as the blank ones, may have no control. Their pointer is null and they are
    // passed over.
    for (const SetupReport::Line &line : SetupReport::lines())
        if (line.control)
            QVERIFY2(findControl<QWidget>(&r.f.window(), line.control), line.control);
    for (const char *name :
         {"btnSaveSettings", "chkPreview", "ProgressBar4", "UpFromTxr", "UpFromTxr2"})
        QVERIFY2(findControl<QWidget>(&r.f.window(), name), name);
    QVERIFY(r.tab->btnSaveSettings->isEnabled());
    // With nothing stored for it, the preview starts ticked.
    QVERIFY(r.tab->chkPreview->isChecked());
}

void TestSetupReport::writeSettingsWritesTheReport()
{
    Rig r;
    r.store(SetupReport::FolderKey, r.dir.path());
    // The bar is back at 0 when the click returns, so its course can only be seen by collecting
    // the values on the way.
    QList<int> bar4;
    QObject::connect(r.tab->ProgressBar4, &QProgressBar::valueChanged, [&](int v) { bar4 << v; });
    const QString file = r.path(QStringLiteral("report.txt"));
    r.writeSettings(file);

    QVERIFY(sameAsFixture(file, "setupreport_e740a03.txt"));
    QVERIFY(r.messages().isEmpty());
    // Both reads ran first, the calibration values last.
    QStringList reads;
    // One read for each parameter of ReadOrder, with the number padded to two digits: parameter 4
    // is asked for as "!VE 04".
    for (int p : ReadOrder)
        reads << QStringLiteral("!VE %1").arg(p, 2, 10, QLatin1Char('0'));
    reads << "!I"
          << "!U"
          << "!I"
          << "!VE 30"
          << "!VE 26"
          << "!VE 27";
    QCOMPARE(r.wire(), reads);
    // The dialog: the stored folder, the default name, the program's own
    // overwrite question.
    QCOMPARE(r.dialogs().size(), 1);
    const Prompts::FileRequest d = r.dialogs().front();
    QCOMPARE(d.folder, r.dir.path());
    QCOMPARE(d.fileName, QStringLiteral("00012345_") + today() + QStringLiteral("_Setup.txt"));
    QCOMPARE(d.filter, QStringLiteral("*.txt|*.txt"));
    // The dialog must not ask about an existing file itself, or the user would have to answer the
    // same question twice.
    QVERIFY(!d.confirmOverwrite);
    QCOMPARE(r.stored(SetupReport::FolderKey),
             QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    // The preview, ticked by default.
    QCOMPARE(r.starts().size(), 1);
    // The expected command comes from the same function that picks the editor, so the test does
    // not depend on which editor the platform has. The start is only recorded.
    const TextEditorCommand editor = textEditorFor(QFileInfo(file).absoluteFilePath());
    QCOMPARE(r.starts().front().program, editor.program);
    QCOMPARE(r.starts().front().arguments, editor.arguments);
    // The bar: the settings read, then the calibration read, then 0.
    QVERIFY(bar4.contains(99));
    QCOMPARE(bar4.last(), 0);
    QVERIFY(r.idle());
}

void TestSetupReport::reportOfAnInstrumentWithoutRelays()
{
    // Fields the instrument does not have show what their controls show.
    Rig r;
    r.sim().loadVariant(QStringLiteral("E741S01"));
    r.sim().setUnitIdReply(QStringLiteral("00000042"));
    const QString file = r.path(QStringLiteral("e741.txt"));
    r.writeSettings(file);
    QVERIFY(sameAsFixture(file, "setupreport_e741s01.txt"));
    QVERIFY(r.messages().isEmpty());
}

void TestSetupReport::notAvailableUnitId()
{
    Rig r;
    // An identity the instrument answers with "Error" appears in the proposed name as "Not
    // Available". The dialog is cancelled, as only its proposal matters here.
    r.sim().setUnitIdReply(QStringLiteral("Error"));
    r.writeSettings(std::nullopt);
    QCOMPARE(r.dialogs().size(), 1);
    QCOMPARE(r.dialogs().front().fileName,
             QStringLiteral("Not Available_") + today() + QStringLiteral("_Setup.txt"));
}

void TestSetupReport::unitIdCannotLeaveTheFolder()
{
    Rig r;
    // Four dots, a slash and a backslash: six characters that become six underscores in the
    // proposed name.
    r.sim().setUnitIdReply(QStringLiteral("../..\\ab"));
    r.writeSettings(std::nullopt);
    QCOMPARE(r.dialogs().size(), 1);
    const QString name = r.dialogs().front().fileName;
    QCOMPARE(name, QStringLiteral("______ab_") + today() + QStringLiteral("_Setup.txt"));
    // The report itself keeps the identity as the instrument gave it.
    QCOMPARE(r.tab->reportTextOf("UnitID"), QStringLiteral("../..\\ab"));
}

void TestSetupReport::overwriteQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestSetupReport::overwriteQuestion()
{
    QFETCH(bool, yes);
    Rig r;
    const QString file = r.path(QStringLiteral("old.txt"));
    // The file has to exist before the click, since that is what brings up the question. Its text
    // differs from any report, so an untouched file can be told from a rewritten one.
    QVERIFY(writeFile(file, "old report\r\n"));
    r.prompts().answerMessages({yes ? Prompts::Answer::Yes : Prompts::Answer::No});
    r.writeSettings(file);
    QCOMPARE(r.messages(), QStringList({SetupReport::overwriteQuestion()}));
    const ScriptedPrompts::Shown &asked = r.prompts().shown().last();
    QCOMPARE(asked.message.buttons, Prompts::Buttons::YesNo);
    if (yes) {
        QVERIFY(sameAsFixture(file, "setupreport_e740a03.txt"));
        QCOMPARE(r.starts().size(), 1);
    } else {
        // "No" has to leave the old bytes exactly as they were and must not open the preview,
        // which would show a report that was not written.
        QCOMPARE(readFile(file), QByteArray("old report\r\n"));
        QVERIFY(r.starts().isEmpty());
    }
    QVERIFY(r.idle());
}

void TestSetupReport::fileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder that does not exist") << "missing/report.txt";
    QTest::newRow("name of a folder") << "folder";
}

void TestSetupReport::fileThatCannotBeWritten()
{
    QFETCH(QString, name);
    Rig r;
    // Made for both rows, though only the second needs it: there the chosen name is that of an
    // existing folder, which cannot be opened as a file.
    QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("folder")));
    const QString file = r.path(name);
    r.writeSettings(file);
    const QString full = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    const QStringList shown = r.messages();
    QCOMPARE(shown.size(), 1);
    // Only the beginning is compared, built with an empty reason, because the reason that may
    // follow depends on the system.
    QVERIFY2(shown.front().startsWith(DataFileTexts::fileNotWritten(full, QString())),
             qPrintable(shown.front()));
    QVERIFY(r.starts().isEmpty());
    // isFile and not exists, because in the second row the folder of that name is still there.
    QVERIFY(!QFileInfo(file).isFile());
    QVERIFY(r.idle());
}

void TestSetupReport::failedReadsWriteNoReport_data()
{
    QTest::addColumn<int>("answered"); // -1: never silent
    QTest::addColumn<int>("lost");     // device-lost messages
    // With no reply at all the loss is told twice; when the silence falls after 36 replies it is
    // told once.
    QTest::newRow("no instrument") << 0 << 2;
    QTest::newRow("lost during the calibration read") << 36 << 1;
}

void TestSetupReport::failedReadsWriteNoReport()
{
    QFETCH(int, answered);
    QFETCH(int, lost);
    Rig r;
    r.sim().stopAfter(answered);
    // An answer is queued although no dialog may come up. Should one open by mistake, it would get
    // a valid name, and the checks for dialogs and for the file would both catch it.
    r.writeSettings(r.path(QStringLiteral("never.txt")));
    // Builds a list with the same text repeated, so a value of 2 expects exactly two equal
    // messages and nothing else.
    QCOMPARE(r.messages(), QStringList(lost, kLost));
    QVERIFY(r.dialogs().isEmpty());
    QVERIFY(!QFile::exists(r.path(QStringLiteral("never.txt"))));
    QVERIFY(r.starts().isEmpty());
    QVERIFY(r.idle());
}

void TestSetupReport::dialogCancelled()
{
    Rig r;
    // A folder different from the Rig's own, so that a cancelled dialog that still stored
    // something would show in the comparison below.
    r.store(SetupReport::FolderKey, QStringLiteral("/reports"));
    r.writeSettings(std::nullopt);
    QCOMPARE(r.dialogs().size(), 1);
    QVERIFY(r.messages().isEmpty());
    QVERIFY(r.starts().isEmpty());
    QCOMPARE(r.stored(SetupReport::FolderKey), QStringLiteral("/reports"));
    QVERIFY(QDir(r.dir.path()).isEmpty());
    QVERIFY(r.idle());
}

void TestSetupReport::statusSaysWhereTheReportWent_data()
{
    QTest::addColumn<QString>("second"); // what the second "Write Settings" meets
    QTest::addColumn<bool>("saved");
    QTest::newRow("written") << "written" << true;
    QTest::newRow("written over an old report") << "overwritten" << true;
    QTest::newRow("the old report kept") << "kept" << false;
    QTest::newRow("cancelled") << "cancelled" << false;
    QTest::newRow("cannot be written") << "unwritable" << false;
    QTest::newRow("the instrument lost") << "lost" << false;
}

void TestSetupReport::statusSaysWhereTheReportWent()
{
    QFETCH(QString, second);
    QFETCH(bool, saved);
    Rig r;
    QLabel *status = r.tab->lblReportStatus;
    QCOMPARE(status->text(), QString());
    const QString first = r.path(QStringLiteral("first.txt"));
    // The first report always succeeds, so the label holds a text that the second click has to
    // replace or clear. Without it the rows expecting an empty label would pass even if nothing
    // ever cleared it.
    r.writeSettings(first);
    QCOMPARE(status->text(), QStringLiteral("Saved to ") + QDir::toNativeSeparators(first));

    QString file = r.path(QStringLiteral("second.txt"));
    if (second == QLatin1String("overwritten") || second == QLatin1String("kept")) {
        // Choosing the first file again is what makes the overwrite question appear, and its
        // answer has to be queued before the click.
        file = first;
        r.prompts().answerMessages(
            {second == QLatin1String("kept") ? Prompts::Answer::No : Prompts::Answer::Yes});
    } else if (second == QLatin1String("unwritable")) {
        file = r.path(QStringLiteral("missing/second.txt"));
    } else if (second == QLatin1String("lost")) {
        r.sim().setSilent(true);
    }
    r.writeSettings(second == QLatin1String("cancelled") ? std::optional<QString>()
                                                         : std::optional(file));
    // The report's own texts and questions stay as they are; the status
    // stands beside them and never tells of an earlier file.
    QCOMPARE(status->text(),
             saved ? QStringLiteral("Saved to ") + QDir::toNativeSeparators(file) : QString());
    QVERIFY(r.idle());
}

void TestSetupReport::previewOnAndOff()
{
    Rig r;
    QCheckBox *box = r.tab->chkPreview;
    box->click();
    QVERIFY(!box->isChecked());
    // The choice is stored at the click, not when the window closes.
    QCOMPARE(r.stored(SetupReport::PreviewKey), QStringLiteral("0"));
    r.writeSettings(r.path(QStringLiteral("quiet.txt")));
    QVERIFY(QFileInfo(r.path(QStringLiteral("quiet.txt"))).isFile());
    QVERIFY(r.starts().isEmpty());

    box->click();
    QCOMPARE(r.stored(SetupReport::PreviewKey), QStringLiteral("1"));
    r.writeSettings(r.path(QStringLiteral("shown.txt")));
    // The count runs over both reports. The quiet one added nothing, so the single start belongs
    // to this one.
    QCOMPARE(r.starts().size(), 1);
}

void TestSetupReport::previewSurvivesARestart_data()
{
    QTest::addColumn<int>("clicks"); // on the box in the first run
    QTest::addColumn<bool>("checked");
    QTest::newRow("never clicked") << 0 << true;
    QTest::newRow("cleared") << 1 << false;
    QTest::newRow("cleared and ticked again") << 2 << true;
}

void TestSetupReport::previewSurvivesARestart()
{
    QFETCH(int, clicks);
    QFETCH(bool, checked);
    // Declared outside the block so that it outlives the first window, which is gone before the
    // second is built, as in a real restart.
    QString kept;
    {
        Rig first;
        for (int i = 0; i < clicks; ++i)
            first.tab->chkPreview->click();
        kept = first.f.rig.settings.get(SettingsStore::ProgramApplication,
                                        SettingsStore::ConfigSection, SetupReport::PreviewKey,
                                        QString());
    }
    // Without a click nothing is stored and the tick is merely the default. One click stores "0",
    // and a second one stores "1".
    QCOMPARE(kept, clicks == 0 ? QString() : checked ? QStringLiteral("1") : QStringLiteral("0"));
    // The next run starts from what the first one stored.
    FormRigOptions o;
    // Runs before the form loads, so the stored value is already there when the window reads it.
    // An empty value is not saved, which leaves the key missing as on a first start.
    o.beforeLoad = [&](TestRig &rig) {
        if (!kept.isEmpty())
            rig.settings.save(SettingsStore::ProgramApplication, SettingsStore::ConfigSection,
                              SetupReport::PreviewKey, kept);
    };
    Rig second(o);
    QCOMPARE(second.tab->chkPreview->isChecked(), checked);
}

void TestSetupReport::editorOnAPathWithBlanks()
{
    Rig r;
    QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("my reports")));
    const QString file = r.path(QStringLiteral("my reports/unit 1 setup.txt"));
    r.writeSettings(file);
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(r.starts().size(), 1);
    const QStringList args = r.starts().front().arguments;
    // The path has to arrive as one argument. Split at its blanks, "my reports/unit 1 setup.txt"
    // would reach the editor as several names.
    QCOMPARE(args.size(), 1);
    QCOMPARE(QFileInfo(args.front()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
}

QTEST_MAIN(TestSetupReport)
#include "tst_setupreport.moc"
