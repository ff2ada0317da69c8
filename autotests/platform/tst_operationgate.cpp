// The gate of a running operation: what it turns off comes back as it was,
// on every way out, and gates nest.
#include "platform/operationgate.h"

#include <QEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// A window with a tab strip, a port strip and a page button, as the main
// window has.
struct Window
{
    Window()
    {
        for (int i = 0; i < 4; ++i)
            tabs->addTab(new QWidget, QString::number(i));
        tabs->setCurrentIndex(1);
    }
    QWidget root;
    QTabWidget *tabs = new QTabWidget(&root);
    QWidget *ports = new QWidget(&root);
    QPushButton *button = new QPushButton(&root);
};

// The enabled state of a control of its own (not the one a parent gives it).
bool ownOn(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

QList<bool> tabsOn(const QTabWidget *tabs)
{
    QList<bool> on;
    for (int i = 0; i < tabs->count(); ++i)
        on << tabs->isTabEnabled(i);
    return on;
}

void failingOperation(Window &w)
{
    const OperationGate gate{w.tabs, w.ports};
    throw std::runtime_error("lost");
}

bool earlyReturn(Window &w, bool leaveEarly)
{
    const OperationGate gate{w.tabs, w.ports};
    if (leaveEarly)
        return false;
    return !w.tabs->isEnabled();
}

} // namespace

class TestOperationGate : public QObject
{
    Q_OBJECT

protected:
    // The order in which the controls come back on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_order && event->type() == QEvent::EnabledChange &&
            static_cast<QWidget *>(watched)->isEnabled())
            m_order->append(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QObject *> *m_order = nullptr;

private slots:
    void restoresWhatWasThere_data();
    void restoresWhatWasThere();
    void nestedGatesKeepTheOuterOff();
    void everyWayOutRestores();
    void releaseComesOnceAndInReverse();
    void otherTabs();
    void controlsGoneOrMissing();
    void heldAcrossAnOperation();
    void holdForAProcedure();
};

void TestOperationGate::restoresWhatWasThere_data()
{
    QTest::addColumn<bool>("buttonOnBefore");
    QTest::addColumn<bool>("rootOn");
    QTest::newRow("on before") << true << true;
    QTest::newRow("already off stays off") << false << true;
    // Off by its parent only: its own state comes back, on.
    QTest::newRow("parent off") << true << false;
}

void TestOperationGate::restoresWhatWasThere()
{
    QFETCH(bool, buttonOnBefore);
    QFETCH(bool, rootOn);
    Window w;
    w.button->setEnabled(buttonOnBefore);
    w.root.setEnabled(rootOn);
    {
        const OperationGate gate{w.tabs, w.ports, w.button};
        QVERIFY(!ownOn(w.tabs));
        QVERIFY(!ownOn(w.ports));
        QVERIFY(!ownOn(w.button));
    }
    QVERIFY(ownOn(w.tabs));
    QVERIFY(ownOn(w.ports));
    QCOMPARE(ownOn(w.button), buttonOnBefore);
    w.root.setEnabled(true);
    QCOMPARE(w.button->isEnabled(), buttonOnBefore);
}

void TestOperationGate::nestedGatesKeepTheOuterOff()
{
    // The setup report's reads, say: each read's gate ends inside the
    // report's, and the strips stay off until the report's ends.
    Window w;
    {
        const OperationGate report{w.tabs, w.button};
        {
            const OperationGate read{w.tabs, w.ports};
            QVERIFY(!w.tabs->isEnabled());
            QVERIFY(!w.ports->isEnabled());
        }
        QVERIFY(!w.tabs->isEnabled());
        QVERIFY(w.ports->isEnabled());
        QVERIFY(!w.button->isEnabled());
    }
    QVERIFY(w.tabs->isEnabled());
    QVERIFY(w.button->isEnabled());
}

void TestOperationGate::everyWayOutRestores()
{
    Window w;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failingOperation(w));
    QVERIFY(w.tabs->isEnabled());
    QVERIFY(w.ports->isEnabled());

    QVERIFY(!earlyReturn(w, true));
    QVERIFY(w.tabs->isEnabled());
    QVERIFY(earlyReturn(w, false));
    QVERIFY(w.tabs->isEnabled());
    QVERIFY(w.ports->isEnabled());
}

void TestOperationGate::releaseComesOnceAndInReverse()
{
    Window w;
    QList<QObject *> order;
    for (QWidget *c : std::initializer_list<QWidget *>{w.tabs, w.ports, w.button})
        c->installEventFilter(this);
    m_order = &order;
    OperationGate gate{w.tabs, w.ports, w.button};
    gate.release();
    QCOMPARE(order, (QList<QObject *>{w.button, w.ports, w.tabs}));
    // Turned off by someone else after the release: the gate's end leaves it.
    w.ports->setEnabled(false);
    order.clear();
    gate.release();
    QVERIFY(!w.ports->isEnabled());
    m_order = nullptr;
}

void TestOperationGate::otherTabs()
{
    Window w;
    w.tabs->setTabEnabled(3, false);
    {
        OperationGate gate{w.ports};
        gate.turnOffOtherTabs(w.tabs);
        QCOMPARE(tabsOn(w.tabs), (QList<bool>{false, true, false, false}));
        QVERIFY(w.tabs->isEnabled());
        QVERIFY(!w.ports->isEnabled());
    }
    QCOMPARE(tabsOn(w.tabs), (QList<bool>{true, true, true, false}));
    QVERIFY(w.ports->isEnabled());
}

void TestOperationGate::controlsGoneOrMissing()
{
    Window w;
    auto *extra = new QPushButton(&w.root);
    {
        const OperationGate gate{nullptr, w.tabs, extra};
        delete extra; // a window that closed meanwhile
    }
    QVERIFY(w.tabs->isEnabled());
    const OperationGate none{};
    const OperationGate nothing{nullptr};
}

void TestOperationGate::heldAcrossAnOperation()
{
    // An operation that runs on past its click keeps its gate in a member
    // until it ends; a moved gate restores once, from where it went.
    Window w;
    std::optional<OperationGate> running;
    running.emplace(OperationGate{w.tabs, w.button});
    QVERIFY(!w.tabs->isEnabled());
    OperationGate moved = std::move(*running);
    running.reset();
    QVERIFY(!w.tabs->isEnabled());
    QVERIFY(!w.button->isEnabled());
    moved = OperationGate{};
    QVERIFY(w.tabs->isEnabled());
    QVERIFY(w.button->isEnabled());
}

void TestOperationGate::holdForAProcedure()
{
    Window w;
    bool tabsOnAtFirst = true;
    {
        GateHold hold = OperationGate{w.tabs}.toHold([&] { tabsOnAtFirst = w.tabs->isEnabled(); });
        QVERIFY(hold.held());
        GateHold kept = std::move(hold);
        QVERIFY(!hold.held());
        QVERIFY(!w.tabs->isEnabled());
    }
    // The callback ran before the controls came back.
    QVERIFY(!tabsOnAtFirst);
    QVERIFY(w.tabs->isEnabled());
    // Without a window the procedure gets an empty hold.
    std::function<GateHold()> noWindow;
    GateHold empty = GateHold::from(noWindow);
    QVERIFY(!empty.held());
}

QTEST_MAIN(TestOperationGate)
#include "tst_operationgate.moc"
