// The splash, about and progress windows, and finding the system
// information viewer.
#include "formrig.h"

#include "calibration/frmhpset.h"
#include "devicetests/dlgzeroing.h"
#include "files/comparewindow.h"
#include "platform/windowframe.h"
#include "settings/pinadjust.h"
#include "shell/sysinfo.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Makes a window of the program: one of the main window's, or a new one the
// test keeps in `owned`.
using WindowMaker = std::function<QWidget *(FormRig &, std::unique_ptr<QWidget> &owned)>;

} // namespace

// The window tests each build their own FormRig, so no window state passes from one to the next,
// and time is the rig's clock, which moves while Form_Load waits or when a test advances it. The
// two system information tests need no rig: the about window there gets scripted prompts, recorded
// processes and a finder, and the lookup gets a map in place of the registry.
class TestSmallWindows : public QObject
{
    Q_OBJECT
private slots:
    void splashStaysForItsMinimumTime();
    void keyClosesSplashEarly();
    void splashFirstCountsFromItsShowing();
    void aboutWindowTexts();
    // Qt Test runs a slot whose name ends in _data first to fill a table, then runs the slot of
    // the same name once for each row. The two names must stay paired.
    void systemInfo_data();
    void systemInfo();
    void msinfoLookup_data();
    void msinfoLookup();
    void progressRefusesToCloseUntilAllowed();
    void progressClosesWithTheMainWindow();
    void progressSitsOverTheToolWindow();
    void progressDrawnAsEnabledWhileTheMainWindowIsNot();
    void frames_data();
    void frames();
};

void TestSmallWindows::splashStaysForItsMinimumTime()
{
    // The unloaded options leave Form_Load to the test, so the callback can be set on the clock
    // before the load begins to wait.
    FormRig f(FormRigOptions::unloaded());
    frmSplash *splash = f.window().splash();
    bool splashUpAt1s = false;
    bool mainUpAt1s = true;
    bool flagAt1s = true;
    // Form_Load returns only at 1500 ms, so this runs in the middle of its wait. The three flags
    // start at the opposite of what is expected, so a callback that never ran would fail the test
    // too.
    f.at(Clock::ms(1000), [&] {
        splashUpAt1s = splash->isVisible();
        mainUpAt1s = f.window().isVisible();
        flagAt1s = splash->flgSplashViewedLongEnough;
    });
    f.window().Form_Load(QString());
    QVERIFY(splashUpAt1s);
    QVERIFY(!mainUpAt1s);
    QVERIFY(!flagAt1s);
    QCOMPARE(f.rig.clock.now(), Clock::ms(1500));
    QVERIFY(splash->flgSplashViewedLongEnough);
    QVERIFY(splash->isHidden());
    QCOMPARE(splash->lblVersion->text(), QStringLiteral("Version 4.8.4"));
    QCOMPARE(splash->lblProductName->text(), QStringLiteral("txsetup"));
    QVERIFY(!splash->lblCompany->text().isEmpty());
    // A closed splash leaves nothing ticking on the clock.
    f.rig.clock.runUntilIdle(Clock::ms(60000));
    // Both checks are needed. A timer left waiting would show as pending, and one that kept
    // starting again would carry the clock to the 60000 ms limit.
    QVERIFY(!f.rig.clock.hasPending());
    QVERIFY(f.rig.clock.now() < Clock::ms(60000));
}

void TestSmallWindows::keyClosesSplashEarly()
{
    FormRig f(FormRigOptions::unloaded());
    frmSplash *splash = f.window().splash();
    bool mainUpAfterKey = false;
    bool splashUpAfterKey = true;
    // The key arrives at 300 ms, from inside Form_Load's wait. Both results are read right after
    // it, which shows that the key itself swaps the splash for the main window, before the 1500 ms
    // are over.
    f.at(Clock::ms(300), [&] {
        QTest::keyClick(splash, Qt::Key_Space);
        mainUpAfterKey = f.window().isVisible();
        splashUpAfterKey = splash->isVisible();
    });
    f.window().Form_Load(QString());
    QVERIFY(mainUpAfterKey);
    QVERIFY(!splashUpAfterKey);
    // The main window's own wait still ends, when the timer would have fired.
    QCOMPARE(f.rig.clock.now(), Clock::ms(1500));
    // The flag is set although the key had closed the splash long before: closing early does not
    // cancel the minimum time.
    QVERIFY(splash->flgSplashViewedLongEnough);
    QVERIFY(f.rig.utils.StartupDone);
    QVERIFY(f.window().isVisible());
}

void TestSmallWindows::splashFirstCountsFromItsShowing()
{
    // txsetup shows the splash before it makes the pages; the load leaves it
    // up and its minimum time counts from then, not from the load.
    FormRigOptions o = FormRigOptions::unloaded();
    // With this option the splash is already up when the rig has been made, before any call to
    // Form_Load.
    o.splash = Form1::SplashShown::First;
    FormRig f(o);
    frmSplash *splash = f.window().splash();
    QVERIFY(splash->isVisible());
    QVERIFY(!f.window().isVisible());
    QCOMPARE(splash->lblVersion->text(), QStringLiteral("Version 4.8.4"));
    // Every page and control is there before the load.
    QVERIFY(f.window().loadSaveTab());
    QVERIFY(findControl<QWidget>(&f.window(), "CalFrame"));
    // This uses up 1000 of the 1500 ms before the load, which then has only 500 ms left to wait.
    // Counted from the load, the clock would end at 2500 ms instead.
    f.rig.clock.advance(Clock::ms(1000));
    QVERIFY(!splash->flgSplashViewedLongEnough);
    f.window().Form_Load(QString());
    QCOMPARE(f.rig.clock.now(), Clock::ms(1500));
    QVERIFY(splash->flgSplashViewedLongEnough);
    QVERIFY(splash->isHidden());
    QVERIFY(f.rig.utils.StartupDone);
}

void TestSmallWindows::aboutWindowTexts()
{
    FormRig f;
    QTest::mouseClick(f.window().Command2, Qt::LeftButton);
    frmAbout *about = f.window().about();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About txsetup"));
    QCOMPARE(about->lblTitle->text(), QStringLiteral("txsetup"));
    QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 4.8.4"));
    QCOMPARE(about->lblDescription->text(),
             QStringLiteral("The software is used to setup and view system parameters within "
                            "the Tessary Controls Model 740 series of digital differential "
                            "pressure transmitters."));
    QCOMPARE(about->cmdOK->text(), QStringLiteral("OK"));
    QVERIFY(about->cmdOK->isDefault());
    QCOMPARE(about->cmdSysInfo->text(), QStringLiteral("&System Info..."));
    // The main window stays usable meanwhile.
    QVERIFY(f.window().isEnabled());
    QTest::mouseClick(about->cmdOK, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // Escape is the cancel button's key.
    f.window().Command2_Click();
    // The pointer fetched before the first closing is used again, so OK must only hide the window.
    // Were it deleted on closing, this line would read freed memory.
    QVERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Escape);
    QVERIFY(!about->isVisible());
}

void TestSmallWindows::systemInfo_data()
{
    QTest::addColumn<QString>("viewer"); // empty: none found
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("unavailable");

    QTest::newRow("viewer found and started") << "/usr/bin/hardinfo" << true << false;
    QTest::newRow("viewer found, start fails") << "/usr/bin/hardinfo" << false << true;
    // A start would succeed in this row, so the message can only come from the finder returning
    // nothing.
    QTest::newRow("no viewer") << "" << true << true;
}

void TestSmallWindows::systemInfo()
{
    QFETCH(QString, viewer);
    QFETCH(bool, starts);
    QFETCH(bool, unavailable);
    ScriptedPrompts prompts;
    RecordedProcesses processes;
    processes.setSucceed(starts);
    // The table cannot hold a missing value, so an empty text stands for it and is turned into
    // nullopt here.
    frmAbout about(prompts, processes, [&]() -> std::optional<QString> {
        if (viewer.isEmpty())
            return std::nullopt;
        return viewer;
    });
    // This about window is made without the main window, so the test calls its load handler itself
    // before showing it.
    about.Form_Load();
    about.show();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // A start that fails is recorded as well, so the count is 1 in both rows with a viewer and 0
    // only without one.
    QCOMPARE(processes.starts().size(), viewer.isEmpty() ? 0 : 1);
    if (!viewer.isEmpty()) {
        QCOMPARE(processes.starts().first().program, viewer);
        QVERIFY(processes.starts().first().arguments.isEmpty());
    }
    // The whole list is compared, so a second message fails the test, as does any message after a
    // good start.
    QCOMPARE(prompts.messageTexts(),
             unavailable
                 ? QStringList{QStringLiteral("System Information Is Unavailable At This Time")}
                 : QStringList{});
}

void TestSmallWindows::msinfoLookup_data()
{
    QTest::addColumn<QString>("path");   // "<none>": the value is missing
    QTest::addColumn<QString>("folder"); // "<none>": the value is missing
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("found"); // empty: nothing

    const QString msinfo = QStringLiteral("C:\\Program Files\\Common Files\\Microsoft Shared"
                                          "\\MSInfo\\msinfo32.exe");
    const QString folder = QStringLiteral("C:\\Program Files\\Common Files\\Microsoft Shared"
                                          "\\MSInfo");
    // The file is reported missing here and PATH is still the answer: a PATH that is not empty is
    // taken as it stands.
    QTest::newRow("PATH given") << msinfo << folder << false << msinfo;
    QTest::newRow("folder with the program")
        << "<none>" << folder << true << folder + QStringLiteral("\\MSINFO32.EXE");
    // An empty PATH counts like a missing one, and the lookup goes on to the folder.
    QTest::newRow("empty PATH, folder")
        << "" << folder << true << folder + QStringLiteral("\\MSINFO32.EXE");
    QTest::newRow("folder without the program") << "<none>" << folder << false << "";
    // Any file would be found in this row, so the empty result comes from the missing registry
    // values alone.
    QTest::newRow("nothing registered") << "<none>"
                                        << "<none>" << true << "";
}

void TestSmallWindows::msinfoLookup()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, fileThere);
    QFETCH(QString, found);
    // The map's keys are the registry key and the value's name joined by a bar, the same form that
    // machineValue builds below. A value left out of the map reads as missing, which differs from
    // one stored empty.
    std::map<QString, QString> registry;
    if (path != QLatin1String("<none>"))
        registry[QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH")] = path;
    if (folder != QLatin1String("<none>"))
        registry[QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO")] = folder;
    QStringList asked;
    SysInfo::Lookup lookup;
    lookup.machineValue = [&](const QString &key, const QString &value) -> std::optional<QString> {
        const auto it = registry.find(key + QLatin1Char('|') + value);
        if (it == registry.end())
            return std::nullopt;
        return it->second;
    };
    // Each path gets the same answer, so it is the row's expected text that shows the right path
    // was put together from the folder.
    lookup.fileExists = [&](const QString &p) {
        asked << p;
        return fileThere;
    };
    const std::optional<QString> result = SysInfo::locateMsinfo(lookup);
    QCOMPARE(result.value_or(QString()), found);
}

void TestSmallWindows::progressRefusesToCloseUntilAllowed()
{
    FormRig f;
    frmProgress *progress = f.window().progress();
    QCOMPARE(progress->windowTitle(), QStringLiteral("Data  Transfer"));
    QCOMPARE(progress->lblMessage->text(), QStringLiteral("Transferring data, Please wait.."));
    QVERIFY(progress->pbaProgress);
    QVERIFY(!progress->flgCanCancel);
    progress->show();
    // QWidget::close returns false when the window refuses the close event, and the window then
    // stays up. flgCanCancel decides which of the two happens.
    QVERIFY(!progress->close());
    QVERIFY(progress->isVisible());
    progress->flgCanCancel = true;
    QVERIFY(progress->close());
    QVERIFY(!progress->isVisible());
}

void TestSmallWindows::progressClosesWithTheMainWindow()
{
    FormRig f;
    frmProgress *progress = f.window().progress();
    progress->show();
    // The refusal is checked first, so that the closing further down can only be the main window's
    // doing.
    QVERIFY(!progress->close());
    QVERIFY(f.window().close());
    QVERIFY(!progress->isVisible());
    // The main window sets the flag on its way out. Without that the progress window would refuse
    // and be left on the screen.
    QVERIFY(progress->flgCanCancel);
}

void TestSmallWindows::progressSitsOverTheToolWindow()
{
    FormRig f;
    QWidget tool;
    tool.setGeometry(100, 80, 600, 400);
    tool.show();
    frmProgress *progress = f.window().progress();
    progress->setToolWindow(&tool);
    progress->show();
    const qreal dpiX = progress->screen()->logicalDotsPerInchX();
    const qreal dpiY = progress->screen()->logicalDotsPerInchY();
    // The offset is 2500 across and 3000 down in units of 1440 to the inch, turned into pixels by
    // the screen's own resolution. At 96 dots per inch that is 167 and 200 pixels from the corner
    // of the tool window's frame.
    const QPoint expected = tool.frameGeometry().topLeft() +
                            QPoint(qRound(2500 * dpiX / 1440), qRound(3000 * dpiY / 1440));
    QCOMPARE(progress->frameGeometry().topLeft(), expected);
    progress->flgCanCancel = true;
    progress->close();
}

void TestSmallWindows::progressDrawnAsEnabledWhileTheMainWindowIsNot()
{
    FormRig f;
    frmProgress *p = f.window().progress();
    p->show();
    f.rig.clock.yieldEvents();
    // The picture taken while everything is enabled is the reference for the one below. Events are
    // let through before each grab so that pending changes are in it.
    const QImage enabled = p->grab().toImage();
    // As while the re-linearising tool transfers: the main window is off,
    // and with it the window it owns.
    f.window().setEnabled(false);
    f.rig.clock.yieldEvents();
    // Without this check the equal pictures would prove nothing, since the window might simply
    // have stayed enabled.
    QVERIFY(!p->isEnabled());
    QCOMPARE(p->grab().toImage(), enabled);
    f.window().setEnabled(true);
    p->flgCanCancel = true;
    p->close();
}

void TestSmallWindows::frames_data()
{
    // Each row carries a function instead of a window, because the window can only be made once
    // the row's own rig exists.
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("fixedSize");
    QTest::newRow("about") << WindowMaker([](FormRig &f, auto &) { return f.window().about(); })
                           << true << true;
    QTest::newRow("progress") << WindowMaker([](FormRig &f, auto &) {
        return f.window().progress();
    }) << true << true;
    // Closed by the zero alone.
    QTest::newRow("zeroing") << WindowMaker([](FormRig &f, auto &) {
        return dlgZeroing::of(&f.window());
    }) << false << true;
    QTest::newRow("PIN") << WindowMaker([](FormRig &f, std::unique_ptr<QWidget> &owned) {
        owned = std::make_unique<PinAdjust>(QStringLiteral("0000"), &f.window());
        return owned.get();
    }) << true << true;
    QTest::newRow("high pressure") << WindowMaker([](FormRig &f, std::unique_ptr<QWidget> &owned) {
        owned = std::make_unique<frmHPSet>(f.rig.utils, &f.window());
        return owned.get();
    }) << true << true;
    // A table the user may make larger.
    QTest::newRow("compare with file")
        << WindowMaker([](FormRig &f, std::unique_ptr<QWidget> &owned) {
               owned = std::make_unique<CompareWindow>(&f.window());
               return owned.get();
           })
        << true << false;
}

void TestSmallWindows::frames()
{
    QFETCH(WindowMaker, make);
    QFETCH(bool, closeButton);
    QFETCH(bool, fixedSize);
    FormRig f;
    // Declared after the rig, so it is destroyed first: a window made for the test is gone before
    // the main window it was given. The other order could delete it twice. It stays empty for the
    // windows that belong to the main window.
    std::unique_ptr<QWidget> owned;
    QWidget *w = make(f, owned);
    QVERIFY(w && w->isWindow());
    w->show();
    f.rig.clock.yieldEvents();
    const Qt::WindowFlags flags = w->windowFlags();
    // Only the hints given: no minimise or maximise button.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), closeButton);
    // Equal minimum and maximum sizes are what keep the user from resizing a window. The compare
    // window skips this check.
    if (fixedSize)
        QCOMPARE(w->minimumSize(), w->maximumSize());
    // Wide enough for its whole title.
    QVERIFY2(w->width() >= WindowFrame::titleWidth(w),
             qPrintable(QStringLiteral("%1: %2 < %3")
                            .arg(w->windowTitle())
                            .arg(w->width())
                            .arg(WindowFrame::titleWidth(w))));
    // The progress window refuses this close, as its flgCanCancel is still false, so the result is
    // not checked.
    w->close();
}

// The macro supplies main with an application object, which widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
