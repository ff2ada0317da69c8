#pragma once

// The first tab on the real main window (FormRig) with a simulated
// instrument, and the user's gestures on its controls: typing into a box,
// leaving it, clicking a spinner arrow, choosing a list entry.
#include "formrig.h"
#include "localescope.h" // Form1 takes its decimal comma from the locale at load

#include "link/utils.h"
#include "platform/controls.h"
#include "settings/settingsmodel.h"
#include "settings/settingstab.h"
#include "settings/textbox.h"
#include "settings/updown.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The exchanges of a full "Read from Tx": 32 parameters, the
// identification, the unit identity and the custom-units handler's
// identification.
inline QStringList fullReadWire()
{
    QStringList wire;
    for (int p : ReadOrder)
        wire << QStringLiteral("!VE %1").arg(p, 2, 10, QLatin1Char('0'));
    wire << QStringLiteral("!I") << QStringLiteral("!U") << QStringLiteral("!I");
    return wire;
}

// A number written with "." shown as the default locale writes it.
inline QString localised(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

struct Tab0
{
    FormRig f;
    SettingsTab &tab;

    explicit Tab0(const QString &issue = QStringLiteral("E740A03"),
                  FormRigOptions options = FormRigOptions::calibration())
        : f(std::move(options)), tab(*f.window().settingsTab())
    {
        f.rig.instrument.loadVariant(issue);
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
        // Focus changes reach the controls only in the active window.
        QApplication::setActiveWindow(f.form.get());
        // Nothing here looks at pixels: no painting keeps the suite fast.
        f.form->setUpdatesEnabled(false);
    }

    template <class T> T *get(const char *name) const
    {
        T *w = findControl<T>(f.form.get(), name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    SimInstrument &sim() const { return const_cast<SimInstrument &>(f.rig.instrument); }
    SettingsModel &model() const { return tab.model(); }

    void read() { QTest::mouseClick(tab.UpFromTxr, Qt::LeftButton); }
    // Reads, then starts the record of the wire and the messages afresh.
    void readFirst()
    {
        read();
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }
    void write() { QTest::mouseClick(tab.UpToTxr, Qt::LeftButton); }
    QStringList wire() const { return f.rig.wire(); }
    QStringList messages() const { return f.rig.prompts.messageTexts(); }
    void clearRecords()
    {
        f.rig.instrument.clearReceived();
        f.rig.prompts.clear();
    }

    // The user clicks into a box, replaces its text by typing.
    void typeInto(TextBox *box, const QString &text)
    {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
            } else {
                // QTest types ASCII only; other characters come as the
                // text of a key event, as an input method sends them.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
        }
    }
    // The focus goes on to a control without handlers of its own.
    void leave() { tab.UpFromTxr->setFocus(Qt::TabFocusReason); }
    // Types and leaves.
    void enter(TextBox *box, const QString &text)
    {
        typeInto(box, text);
        leave();
    }
    static void up(UpDown *spin) { QTest::mouseClick(spin->upButton(), Qt::LeftButton); }
    static void down(UpDown *spin) { QTest::mouseClick(spin->downButton(), Qt::LeftButton); }
    // The user picks an entry of a list (the list takes the focus first).
    static void choose(QComboBox *list, int index)
    {
        list->setFocus(Qt::MouseFocusReason);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void choose(QComboBox *list, const QString &text) { choose(list, list->findText(text)); }

    // The marked parameters, in number order.
    QList<int> marks() const
    {
        QList<int> out;
        for (int p = 0; p < SettingsModel::MarkSlots; ++p)
            if (model().marked(p))
                out << p;
        return out;
    }
    int pending() const { return model().PendingWrites; }
};
