#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keyboard use of the program's windows, the same in every window.
namespace Keyboard {

// The controls that Tab stops at in `window`, in reading order: enabled,
// shown and not lying under another frame, taking the focus by Tab (of a
// group of radio buttons Qt gives that to the checked one only: the arrow
// keys choose within the group), and not a part of a compound control (a
// box's own line edit, an item view's open editor). Reading order is taken
// frame by frame: within a widget its frames and controls go top to bottom,
// those whose tops or middles lie within half the smaller height of the
// row's topmost count as one row and go left to right, and a frame's
// contents come together, in the same order inside it. So a frame of the left column is gone
// through before the frame beside it on the right.
QList<QWidget *> tabStops(QWidget *window);

} // namespace Keyboard

// Tab and Shift+Tab move the focus to the next and the previous of
// Keyboard::tabStops() of the focused window, whatever order the controls
// were made in and whichever of them is shown or enabled at the time; the
// last wraps round to the first. From a control that is no stop of its own
// (a spinner clicked with the mouse) Tab goes on from where that control
// sits. Qt's own dialogs (message boxes, file dialogs) and pop-ups keep Qt's
// order. Installed once on the application.
class ReadingOrderTabs : public QObject
{
    Q_OBJECT
public:
    explicit ReadingOrderTabs(QObject *parent = nullptr);
    ~ReadingOrderTabs() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// One key that does the same in every window of the program, also in a
// window that is disabled or a tool window that keeps the main window
// disabled: the action runs on the key's press in whichever window has the
// keyboard, and the press then goes on to that window as any key does.
// Installed once on the application where the program is put together (a
// QShortcut of one window works only while that window is active and
// enabled).
class AppKey : public QObject
{
    Q_OBJECT
public:
    AppKey(const QKeySequence &key, std::function<void()> action, QObject *parent = nullptr);
    ~AppKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QKeySequence m_key;
    std::function<void()> m_action;
    // The press last seen and where it was, to tell it on its way on.
    const QEvent *m_press = nullptr;
    QPointer<QObject> m_receiver;
};

// Escape closes `window` (a QDialog does so of its own; this is for the
// program's plain windows), unless the control with the focus uses the key
// itself (an open editor or pop-up).
void closeOnEscape(QWidget *window);
