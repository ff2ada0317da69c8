// Keyboard use of every window of the program, as main() sets it up: Tab
// goes through each window's inputs once each in reading order and never to
// a spinner's arrows, the control with the focus is seen to have it, Up and
// Down on a box step it as its arrows do, the PIN window is worked from the
// keys, Escape closes the plain windows, and F12 brings up the line monitor
// from any window, also while a tool window keeps the main window disabled.
#include "formrig.h"
#include "historyrig.h"

#include "calibration/calibrationpage.h"
#include "calibration/frmhpset.h"
#include "files/comparewindow.h"
#include "history/historywindow.h"
#include "linearise/finetuningframe.h"
#include "linearise/frmlinearise.h"
#include "monitor/linemonitor.h"
#include "platform/keyboard.h"
#include "verification/frmverify.h"
#include "settings/pinadjust.h"
#include "settings/updown.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// The main window, read once, with a history, in either mode.
struct Keys
{
    FormRig f;
    HistoryRig history{f.rig};
    QTemporaryDir dir;

    explicit Keys(bool calibration)
        : f(calibration ? FormRigOptions::calibration() : FormRigOptions{})
    {
        f.window().attachHistory(history.store, history.log);
        f.window().findChild<QPushButton *>(QStringLiteral("UpFromTxr"))->click();
    }
    Form1 &form() const { return f.window(); }
    VirtualClock &clock() { return f.rig.clock; }
    // Runs fn shortly, while the click that follows waits for its window.
    void soon(std::function<void()> fn) { f.at(clock().now() + Clock::ms(100), std::move(fn)); }
};

// Opens one window, hands it to `use` while it is open, and closes it.
using Use = std::function<void(QWidget *)>;
using Opener = std::function<void(Keys &, const Use &)>;

struct Opening
{
    bool calibration = false;
    Opener open;
};

Opening mainTab(bool calibration, int tab)
{
    return {calibration, [tab](Keys &k, const Use &use) {
                if (!k.f.clickTab(tab))
                    QFAIL("the tab cannot be clicked");
                use(&k.form());
            }};
}

// The "Final Settings" tab with the supply and the square-root option
// chosen, so that the output's controls are usable.
Opening outputChosen()
{
    return {true, [](Keys &k, const Use &use) {
                if (!k.f.clickTab(5))
                    QFAIL("the tab cannot be clicked");
                auto *page = k.form().findChild<FinalSettingsPage *>();
                QVERIFY(FormRig::choose(page->SupplyType, page->SupplyType->itemText(0)));
                QVERIFY(page->SqRootOptionX->isEnabled());
                page->SqRootOptionX->click();
                QVERIFY(page->OutputRange->isEnabled());
                use(&k.form());
            }};
}

Opening pinWindow()
{
    return {false, [](Keys &k, const Use &use) {
                k.soon([&k, use] {
                    PinAdjust *pin = k.form().settingsTab()->pinWindow();
                    use(pin);
                    if (pin)
                        pin->CancelButton()->click();
                });
                k.form().findChild<QPushButton *>(QStringLiteral("PinChange"))->click();
            }};
}

Opening historyWindow()
{
    return {false, [](Keys &k, const Use &use) {
                k.form().cmdHistory->click();
                use(k.form().historyWindow());
                if (k.form().historyWindow())
                    k.form().historyWindow()->close();
            }};
}

Opening lineMonitor()
{
    return {false, [](Keys &k, const Use &use) {
                k.form().cmdMonitor->click();
                use(k.form().lineMonitor());
                if (k.form().lineMonitor())
                    k.form().lineMonitor()->close();
            }};
}

// "Compare with file" against the file "Save to file" just wrote, after a
// change of the instrument, so that the table has a row.
Opening compareWindow()
{
    return {false, [](Keys &k, const Use &use) {
                if (!k.f.clickTab(3))
                    QFAIL("the tab cannot be clicked");
                LoadSaveTab *tab = k.form().loadSaveTab();
                const QString path = k.dir.filePath(QStringLiteral("unit.txt"));
                k.f.rig.prompts.answerFiles({path});
                tab->findChild<QPushButton *>(QStringLiteral("cmdDownLoad"))->click();
                k.f.rig.instrument.setParam(1, 77);
                k.f.rig.instrument.storeChecksums();
                k.f.rig.prompts.answerFiles({path});
                tab->cmdCompare->click();
                use(tab->compareWindow());
                if (tab->compareWindow())
                    tab->compareWindow()->close();
            }};
}

// The verification window of a bench with its own (empty) register.
Opening verifyWindow()
{
    return {false, [](Keys &k, const Use &use) {
                frmVerify::Bench bench;
                bench.historyPath = k.dir.filePath(QStringLiteral("verify.sqlite"));
                bench.meter = &k.f.rig.MSComm2;
                k.form().attachVerification(
                    [bench](const AppContext &context, QWidget *parent) -> QWidget * {
                        return new frmVerify(context, bench, parent);
                    });
                k.form().cmdVerify->click();
                use(k.form().verifyWindow());
                if (k.form().verifyWindow())
                    k.form().verifyWindow()->close();
            }};
}

FineTuningFrame *fineTuning(Keys &k)
{
    return findControl<FineTuningFrame>(&k.form(), "CalFrame");
}

// The re-linearising tool with a table read, so that its frames are usable.
Opening linearisingTool()
{
    return {true, [](Keys &k, const Use &use) {
                if (!k.f.clickTab(5))
                    QFAIL("the tab cannot be clicked");
                k.soon([&k, use] {
                    frmLinearise *tool = fineTuning(k)->tool();
                    if (tool)
                        tool->findChild<QPushButton *>(QStringLiteral("btnReadLinTbl"))->click();
                    use(tool);
                    if (tool)
                        tool->close();
                });
                fineTuning(k)->btnLinCorrect->click();
            }};
}

frmHPSet *highPressureWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *hp = qobject_cast<frmHPSet *>(w); hp && hp->isVisible())
            return hp;
    return nullptr;
}

Opening highPressure()
{
    return {true, [](Keys &k, const Use &use) {
                if (!k.f.clickTab(5))
                    QFAIL("the tab cannot be clicked");
                fineTuning(k)->setRangingNeeded(true);
                k.soon([use] {
                    frmHPSet *hp = highPressureWindow();
                    use(hp);
                    if (hp)
                        hp->cmdCancel->click();
                });
                fineTuning(k)->btnLinCorrect->click();
            }};
}

// A user's input, judged by its kind alone: what can be typed into, chosen,
// pressed, moved or selected. Scroll bars are not; a box's own line edit and
// other parts of a compound control are parts of that control.
bool isInputKind(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *frame = qobject_cast<const QGroupBox *>(w))
        return frame->isCheckable();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

bool isArrow(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const UpDown *>(p))
            return true;
    return false;
}

// Shown and not lying under another frame.
bool isSeen(QWidget *w)
{
    if (!w->isVisible())
        return false;
    QWidget *window = w->window();
    const QWidget *top = window->childAt(w->mapTo(window, w->rect().center()));
    return !top || top == w || w->isAncestorOf(top);
}

// The enabled inputs the user sees in the window, and the extra controls
// named (that take typing without being of an input's kind).
QList<QWidget *> inputsOf(QWidget *window, const QStringList &extra)
{
    QList<QWidget *> out;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->window() != window || !w->isEnabled() || isArrow(w) || !isSeen(w))
            continue;
        if (!isInputKind(w) && !extra.contains(w->objectName()))
            continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != window && !part; p = p->parentWidget())
            part = isInputKind(p);
        if (!part)
            out << w;
    }
    return out;
}

// What Tab goes to once: a control, or a group of radio buttons of which
// one is chosen (the arrow keys choose within it).
const QObject *inputOf(const QWidget *w)
{
    if (const auto *radio = qobject_cast<const QRadioButton *>(w)) {
        if (radio->group() && radio->group()->exclusive())
            return radio->group();
        if (radio->autoExclusive())
            return radio->parentWidget();
    }
    return w;
}

QList<const QObject *> inputsOf(const QList<QWidget *> &controls)
{
    QList<const QObject *> out;
    for (const QWidget *w : controls)
        if (!out.contains(inputOf(w)))
            out << inputOf(w);
    std::sort(out.begin(), out.end());
    return out;
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    const QString name = w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName();
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return QStringLiteral("%1@%2,%3").arg(name).arg(at.x()).arg(at.y());
}

QString describe(const QList<QWidget *> &ws)
{
    QStringList out;
    for (const QWidget *w : ws)
        out << describe(w);
    return out.join(QStringLiteral(" "));
}

// Reading order, pair by pair: at the widget that holds both, the frame (or
// control) holding a lies in a row above the one holding b, or in the same
// row further left; two lie in one row when their tops or their middles are
// within half the smaller height.
bool readsBefore(QWidget *a, QWidget *b)
{
    if (a->isAncestorOf(b))
        return true;
    if (b->isAncestorOf(a))
        return false;
    QWidget *holder = a->parentWidget();
    while (!holder->isAncestorOf(b))
        holder = holder->parentWidget();
    QWidget *blockA = a;
    while (blockA->parentWidget() != holder)
        blockA = blockA->parentWidget();
    QWidget *blockB = b;
    while (blockB->parentWidget() != holder)
        blockB = blockB->parentWidget();
    const QRect ga = blockA->geometry();
    const QRect gb = blockB->geometry();
    const int rowTolerance = std::min(ga.height(), gb.height()) / 2;
    const bool oneRow = std::abs(ga.top() - gb.top()) <= rowTolerance ||
                        std::abs(ga.center().y() - gb.center().y()) <= rowTolerance;
    return oneRow ? ga.left() < gb.left() : ga.top() < gb.top();
}

void activate(QWidget *window, VirtualClock &clock)
{
    window->activateWindow();
    clock.yieldEvents();
    QVERIFY2(QApplication::activeWindow() == window, qPrintable(describe(window)));
}

// Presses key at the control with the focus (the window when none has it),
// where the key goes.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *at = QApplication::focusWidget();
    QTest::keyClick(at && at->window() == window ? at : window, key, modifiers);
}

// Whether anything is drawn differently on or just around the control.
bool differsAround(const QImage &a, const QImage &b, QWidget *control)
{
    const QWidget *window = control->window();
    const qreal ratio = a.devicePixelRatio();
    const QRect around = QRect(control->mapTo(window, QPoint(0, 0)), control->size())
                             .adjusted(-4, -4, 4, 4)
                             .intersected(window->rect());
    const QRect px(QPoint(qRound(around.left() * ratio), qRound(around.top() * ratio)),
                   QPoint(qRound(around.right() * ratio), qRound(around.bottom() * ratio)));
    return a.copy(px) != b.copy(px);
}

// Tab from no focus round the whole window: the stops form one cycle that
// holds each input once, in reading order (one step back, from the last to
// the first), never a spinner's arrow, and each stop is seen (the window
// drawn differently around it than with no focus at all). Shift+Tab goes
// the same way back. A first round lets the window enable what the focus
// changes enable (the first tab's range boxes enable "Write to Tx").
void walkTabs(QWidget *window, VirtualClock &clock, const QStringList &extra)
{
    QVERIFY(window);
    activate(window, clock);
    if (QTest::currentTestFailed())
        return;
    QList<QWidget *> stops;
    for (int round = 0; round < 2; ++round) {
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
        const QImage unfocused = window->grab().toImage();
        stops.clear();
        for (int i = 0; i < 300; ++i) {
            press(window, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY2(now && now->window() == window, qPrintable(describe(stops)));
            QVERIFY2(!isArrow(now), qPrintable(describe(now)));
            if (!stops.isEmpty() && now == stops.first())
                break;
            if (round == 1)
                QVERIFY2(differsAround(unfocused, window->grab().toImage(), now),
                         qPrintable(QStringLiteral("focus not seen on ") + describe(now)));
            QVERIFY2(!stops.contains(now),
                     qPrintable(describe(stops) + QStringLiteral(" then ") + describe(now)));
            stops << now;
        }
    }
    const QList<QWidget *> inputs = inputsOf(window, extra);
    const QString walked = QStringLiteral("walked: ") + describe(stops) +
                           QStringLiteral("\ninputs: ") + describe(inputs);
    QVERIFY2(inputsOf(stops) == inputsOf(inputs), qPrintable(walked));
    QVERIFY2(stops.size() == inputsOf(inputs).size(), qPrintable(walked));
    int backSteps = 0;
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (!readsBefore(stops[i], stops[(i + 1) % stops.size()]))
            ++backSteps;
    QVERIFY2(backSteps == 1, qPrintable(walked));

    QList<QWidget *> back;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        press(window, Qt::Key_Tab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget());
    }
    std::rotate(back.begin(), back.begin() + std::max<qsizetype>(0, back.indexOf(stops.first())),
                back.end());
    QVERIFY2(back == stops, qPrintable(QStringLiteral("back: ") + describe(back)));
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void tabOrder_data();
    void tabOrder();
    void tabFromAClickedSpinner();
    void arrowKeysStepTheBox_data();
    void arrowKeysStepTheBox();
    void pinFromTheKeyboard_data();
    void pinFromTheKeyboard();
    void escapeCloses_data();
    void escapeCloses();
    void f12BringsUpTheMonitor_data();
    void f12BringsUpTheMonitor();
    void f12OnTheSplash();
    void appKeyOncePerPress_data();
    void appKeyOncePerPress();
};

void TestKeyboard::tabOrder_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QStringList>("extra");
    const char *tabs[] = {"settings",      "view display", "test a device",
                          "load and save", "calibration",  "final settings"};
    for (bool calibration : {false, true}) {
        for (int tab = 0; tab < (calibration ? 6 : 5); ++tab) {
            const Opening o = mainTab(calibration, tab);
            QTest::addRow("main window, %s, %s", calibration ? "calibration mode" : "normal mode",
                          tabs[tab])
                << o.calibration << o.open << QStringList();
        }
    }
    const Opening output = outputChosen();
    QTest::newRow("main window, calibration mode, final settings, output chosen")
        << output.calibration << output.open << QStringList();
    const Opening pin = pinWindow();
    QTest::newRow("PIN") << pin.calibration << pin.open
                         << QStringList{QStringLiteral("PinDigit_0"), QStringLiteral("PinDigit_1"),
                                        QStringLiteral("PinDigit_2"), QStringLiteral("PinDigit_3")};
    for (const auto &[name, o] :
         {std::pair{"history", historyWindow()}, std::pair{"line monitor", lineMonitor()},
          std::pair{"compare with file", compareWindow()},
          std::pair{"re-linearising tool", linearisingTool()},
          std::pair{"high pressure", highPressure()}, std::pair{"verification", verifyWindow()}})
        QTest::newRow(name) << o.calibration << o.open << QStringList();
}

void TestKeyboard::tabOrder()
{
    QFETCH(bool, calibration);
    QFETCH(Opener, open);
    QFETCH(QStringList, extra);
    Keys k(calibration);
    bool walked = false;
    open(k, [&](QWidget *window) {
        walkTabs(window, k.clock(), extra);
        walked = true;
    });
    QVERIFY(walked);
}

// A spinner clicked with the mouse has the focus without being a Tab stop:
// Tab and Shift+Tab go on from where it sits, beside its box.
void TestKeyboard::tabFromAClickedSpinner()
{
    Keys k(false);
    activate(&k.form(), k.clock());
    auto *spinner = k.form().findChild<UpDown *>(QStringLiteral("UpDown1"));
    for (const bool forward : {true, false}) {
        QTest::mouseClick(spinner->upButton(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), spinner);
        press(&k.form(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 forward ? QStringLiteral("dphi") : QStringLiteral("dplo"));
    }
}

// Up or Down in a box does what a click of its spinner's arrow does (with
// what was typed into the box taken first, as the click's focus change
// takes it), and the box keeps the focus.
void TestKeyboard::arrowKeysStepTheBox_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("arrows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("up");

    QTest::newRow("range low, up") << false << 0 << "dplo"
                                   << "UpDown1"
                                   << "" << true;
    QTest::newRow("range high, typed, down") << false << 0 << "dphi"
                                             << "UpDown2"
                                             << "12" << false;
    QTest::newRow("relay level, up") << false << 0 << "Relay1Set"
                                     << "UpDown9"
                                     << "" << true;
    QTest::newRow("relay level, typed, down") << false << 0 << "Relay2Reset"
                                              << "UpDown12"
                                              << "3" << false;
    QTest::newRow("relay delay, typed, up") << false << 0 << "Relay2Delay"
                                            << "UpDown13"
                                            << "7" << true;
    QTest::newRow("filter, down") << false << 0 << "Filter"
                                  << "UpDown5"
                                  << "" << false;
    QTest::newRow("filter, out of limits, up") << false << 0 << "Filter"
                                               << "UpDown5"
                                               << "99" << true;
    QTest::newRow("gain, up") << true << 4 << "Gain"
                              << "UpDown6"
                              << "" << true;
    QTest::newRow("output minimum, typed, down") << true << 4 << "OpMin"
                                                 << "UpDown7"
                                                 << "20" << false;
    QTest::newRow("output maximum, up") << true << 4 << "OpMax"
                                        << "UpDown8"
                                        << "" << true;
}

void TestKeyboard::arrowKeysStepTheBox()
{
    QFETCH(bool, calibration);
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, arrows);
    QFETCH(QString, typed);
    QFETCH(bool, up);
    struct Outcome
    {
        QString text;
        bool writeEnabled = false;
        QStringList messages;
        bool changed = false; // the text stepped, or a message said why not
        bool operator==(const Outcome &) const = default;
    };
    const auto run = [&](bool byKey) {
        Keys k(calibration);
        Outcome o;
        if (!k.f.clickTab(tab)) {
            qWarning("the tab cannot be clicked");
            return o;
        }
        QPushButton *write = nullptr;
        if (tab == 4) {
            k.form().findChild<QPushButton *>(QStringLiteral("UpFromTxr2"))->click();
            write = k.form().findChild<QPushButton *>(QStringLiteral("UpToTxr2"));
        } else {
            write = k.form().findChild<QPushButton *>(QStringLiteral("UpToTxr"));
        }
        auto *edit = k.form().findChild<QLineEdit *>(box);
        auto *spinner = k.form().findChild<UpDown *>(arrows);
        if (!edit || !spinner || !edit->isEnabled() || !spinner->isEnabled()) {
            qWarning("the box or its arrows cannot be used");
            return o;
        }
        activate(&k.form(), k.clock());
        edit->setFocus(Qt::MouseFocusReason);
        k.clock().yieldEvents();
        if (!typed.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        k.f.rig.prompts.clear();
        const QString before = edit->text();
        if (byKey) {
            QTest::keyClick(edit, up ? Qt::Key_Up : Qt::Key_Down);
            if (QApplication::focusWidget() != edit)
                qWarning("the box lost the focus");
            else
                o.writeEnabled = true; // only the box keeping the focus counts
        } else {
            QTest::mouseClick(up ? spinner->upButton() : spinner->downButton(), Qt::LeftButton);
            o.writeEnabled = true;
        }
        o.changed = edit->text() != before || !k.f.rig.prompts.messageTexts().isEmpty();
        o.text = edit->text();
        o.writeEnabled = o.writeEnabled && write->isEnabled();
        o.messages = k.f.rig.prompts.messageTexts();
        return o;
    };
    const Outcome byKey = run(true);
    const Outcome byMouse = run(false);
    QVERIFY(!byMouse.text.isEmpty());
    QVERIFY(byMouse.writeEnabled);
    QVERIFY(byMouse.changed);
    QCOMPARE(byKey.text, byMouse.text);
    QCOMPARE(byKey.messages, byMouse.messages);
    QVERIFY(byKey == byMouse);
}

// Keys as a short text: digits and letters typed, B Backspace, U and D Up
// and Down, L and R Left and Right, T Tab, E Enter, X Escape.
void TestKeyboard::pinFromTheKeyboard_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // the PIN the first tab shows after

    // The PIN read is 5678.
    QTest::newRow("four digits and Enter") << "1234E"
                                           << "1234";
    QTest::newRow("a fifth digit is not taken") << "123456E"
                                                << "1234";
    QTest::newRow("Backspace puts the digit back") << "12B9E"
                                                   << "1978";
    QTest::newRow("Backspace back to the start") << "12BBBE"
                                                 << "5678";
    QTest::newRow("Escape after typing") << "12X"
                                         << "5678";
    QTest::newRow("Up and Down step the digit") << "UURDE"
                                                << "7578";
    QTest::newRow("Down stops at 0") << "DDDDDDDE"
                                     << "0678";
    QTest::newRow("Up stops at 9") << "RRRUUUUUE"
                                   << "5679";
    QTest::newRow("letters are not taken") << "a1bE"
                                           << "1678";
    QTest::newRow("Left then a digit") << "123LL9E"
                                       << "1938";
    QTest::newRow("Enter on Cancel") << "12TTTE"
                                     << "5678";
    QTest::newRow("Enter at once") << "E"
                                   << "5678";
    QTest::newRow("all zeros") << "0000E"
                               << "0000";
}

void TestKeyboard::pinFromTheKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    Keys k(false);
    k.f.rig.instrument.setParam(0, 5678);
    k.f.rig.instrument.storeChecksums();
    k.form().findChild<QPushButton *>(QStringLiteral("UpFromTxr"))->click();
    auto *pinShown = k.form().findChild<QLabel *>(QStringLiteral("PinValue"));
    QCOMPARE(pinShown->text(), QStringLiteral("5678"));
    bool typed = false;
    k.soon([&] {
        PinAdjust *pin = k.form().settingsTab()->pinWindow();
        QVERIFY(pin);
        activate(pin, k.clock());
        QCOMPARE(QApplication::focusWidget(), pin->PinDigit(0));
        const std::map<QChar, Qt::Key> named{
            {QLatin1Char('B'), Qt::Key_Backspace}, {QLatin1Char('U'), Qt::Key_Up},
            {QLatin1Char('D'), Qt::Key_Down},      {QLatin1Char('L'), Qt::Key_Left},
            {QLatin1Char('R'), Qt::Key_Right},     {QLatin1Char('T'), Qt::Key_Tab},
            {QLatin1Char('E'), Qt::Key_Return},    {QLatin1Char('X'), Qt::Key_Escape}};
        for (const QChar c : keys) {
            QWidget *at = QApplication::focusWidget();
            if (!at || at->window() != pin)
                at = pin;
            if (const auto it = named.find(c); it != named.end())
                QTest::keyClick(at, it->second);
            else
                QTest::keyClick(at, c.toLatin1());
        }
        typed = true;
        // Still open (a row without Enter or Escape): as "Cancel".
        if (!pin->isDone())
            pin->CancelButton()->click();
    });
    k.form().findChild<QPushButton *>(QStringLiteral("PinChange"))->click();
    QVERIFY(typed);
    QCOMPARE(pinShown->text(), shown);
    QVERIFY(!k.form().settingsTab()->pinWindow());
    QVERIFY(k.form().isEnabled());
}

// Escape closes the plain windows also with the focus on a control in them.
void TestKeyboard::escapeCloses_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<int>("tabs"); // Tab presses before Escape

    QTest::newRow("history") << historyWindow().open << 0;
    QTest::newRow("history, in the unit filter") << historyWindow().open << 1;
    QTest::newRow("history, in a date box") << historyWindow().open << 2;
    QTest::newRow("history, in the table") << historyWindow().open << 6;
    QTest::newRow("line monitor, in the table") << lineMonitor().open << 1;
    QTest::newRow("line monitor, on Pause") << lineMonitor().open << 2;
    QTest::newRow("compare with file, in the table") << compareWindow().open << 1;
    QTest::newRow("compare with file, on Close") << compareWindow().open << 2;
    QTest::newRow("verification") << verifyWindow().open << 0;
}

void TestKeyboard::escapeCloses()
{
    QFETCH(Opener, open);
    QFETCH(int, tabs);
    Keys k(false);
    bool closed = false;
    open(k, [&](QWidget *window) {
        QVERIFY(window);
        activate(window, k.clock());
        if (QWidget *w = QApplication::focusWidget())
            w->clearFocus();
        for (int i = 0; i < tabs; ++i)
            press(window, Qt::Key_Tab);
        QVERIFY(window->isVisible());
        press(window, Qt::Key_Escape);
        closed = !window->isVisible();
    });
    QVERIFY(closed);
    QVERIFY(k.form().isVisible());
}

// F12 from any window brings up the one line monitor, enabled and usable
// also while a tool window keeps the main window disabled; F12 again raises
// the same monitor.
void TestKeyboard::f12BringsUpTheMonitor_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<bool>("mainDisabled");
    QTest::addColumn<bool>("openBefore"); // the monitor is open before the window

    const auto row = [](const char *name, const Opening &o, bool disabled, bool before) {
        QTest::newRow(name) << o.calibration << o.open << disabled << before;
    };
    row("main window", mainTab(false, 0), false, false);
    row("history", historyWindow(), false, false);
    row("compare with file", compareWindow(), false, false);
    row("verification", verifyWindow(), false, false);
    row("PIN", pinWindow(), true, false);
    row("re-linearising tool", linearisingTool(), true, false);
    row("re-linearising tool, monitor open before", linearisingTool(), true, true);
    row("high pressure", highPressure(), true, false);
    row("high pressure, monitor open before", highPressure(), true, true);
}

void TestKeyboard::f12BringsUpTheMonitor()
{
    QFETCH(bool, calibration);
    QFETCH(Opener, open);
    QFETCH(bool, mainDisabled);
    QFETCH(bool, openBefore);
    Keys k(calibration);
    QPointer<LineMonitor> before;
    if (openBefore) {
        k.form().cmdMonitor->click();
        before = k.form().lineMonitor();
        QVERIFY(before);
    }
    bool checked = false;
    open(k, [&](QWidget *window) {
        QVERIFY(window);
        QCOMPARE(k.form().isEnabled(), !mainDisabled);
        if (before) // made before the main window was disabled, still usable
            QVERIFY(before->isEnabled());
        activate(window, k.clock());
        press(window, Qt::Key_Tab);
        press(window, Qt::Key_F12);
        k.clock().yieldEvents();
        LineMonitor *monitor = k.form().lineMonitor();
        QVERIFY(monitor && monitor->isVisible());
        if (before)
            QCOMPARE(monitor, before.data());
        QVERIFY(monitor->isEnabled());
        QCOMPARE(QApplication::activeWindow(), monitor);
        // It works: Pause, and its table catches up on the lines.
        QTest::mouseClick(monitor->cmdPause, Qt::LeftButton);
        QCOMPARE(monitor->cmdPause->text(), QStringLiteral("Resume"));
        QTest::mouseClick(monitor->cmdPause, Qt::LeftButton);
        QCOMPARE(monitor->cmdPause->text(), QStringLiteral("Pause"));

        // Back to the window: F12 again raises the same monitor.
        activate(window, k.clock());
        press(window, Qt::Key_F12);
        k.clock().yieldEvents();
        QCOMPARE(k.form().lineMonitor(), monitor);
        QCOMPARE(QApplication::activeWindow(), monitor);
        int monitors = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<LineMonitor *>(w) && w->isVisible())
                ++monitors;
        QCOMPARE(monitors, 1);
        checked = true;
    });
    QVERIFY(checked);
    // The monitor outlives the tool window and goes with the main window.
    QPointer<LineMonitor> monitor = k.form().lineMonitor();
    QVERIFY(monitor && monitor->isVisible() && monitor->isEnabled());
    k.form().close();
    k.clock().yieldEvents();
    QVERIFY(!monitor || !monitor->isVisible());
}

// F12 while the splash is up opens the monitor, and closes the splash as
// any key does.
void TestKeyboard::f12OnTheSplash()
{
    FormRig f(FormRigOptions::unloaded());
    frmSplash *splash = f.window().splash();
    bool mainShown = false;
    bool splashShown = true;
    bool monitorShown = false;
    f.at(Clock::ms(300), [&] {
        QTest::keyClick(splash, Qt::Key_F12);
        mainShown = f.window().isVisible();
        splashShown = splash->isVisible();
        monitorShown = f.window().lineMonitor() && f.window().lineMonitor()->isVisible();
    });
    f.window().Form_Load(QString());
    QVERIFY(mainShown);
    QVERIFY(!splashShown);
    QVERIFY(monitorShown);
}

// The application key acts once for each press, wherever the press goes on
// to, and not while the key is held down; the press still reaches the
// control with the focus.
void TestKeyboard::appKeyOncePerPress_data()
{
    QTest::addColumn<QString>("presses"); // b: on the box, t: on the taker, w: on the window,
                                          // r: a repeat of the box's press
    QTest::addColumn<int>("actions");
    QTest::addColumn<int>("boxSaw");

    QTest::newRow("on the box") << "b" << 1 << 1;
    QTest::newRow("twice on the box") << "bb" << 2 << 2;
    QTest::newRow("on the window itself") << "w" << 1 << 0;
    QTest::newRow("box, then its window") << "bw" << 2 << 1;
    QTest::newRow("on a control that takes every key, then its window") << "tw" << 2 << 0;
    QTest::newRow("held down") << "brrr" << 1 << 4;
}

void TestKeyboard::appKeyOncePerPress()
{
    QFETCH(QString, presses);
    QFETCH(int, actions);
    QFETCH(int, boxSaw);

    // A control that takes every key it is given.
    struct Taker : QWidget
    {
        using QWidget::QWidget;
        void keyPressEvent(QKeyEvent *event) override { event->accept(); }
    };
    QWidget window;
    auto *frame = new QGroupBox(&window);
    auto *box = new QLineEdit(frame);
    auto *taker = new Taker(&window);
    int seen = 0;
    struct Seen : QObject
    {
        int *count;
        explicit Seen(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++*count;
            return false;
        }
    } boxSeen(&seen);
    box->installEventFilter(&boxSeen);
    int ran = 0;
    const AppKey key(QKeySequence(Qt::Key_F12), [&ran] { ++ran; });
    for (const QChar c : presses) {
        if (c == QLatin1Char('r')) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box, &repeat);
            continue;
        }
        QWidget *to = c == QLatin1Char('b') ? box : c == QLatin1Char('t') ? taker : &window;
        QTest::keyClick(to, Qt::Key_F12);
    }
    QCOMPARE(ran, actions);
    QCOMPARE(seen, boxSaw);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
