/*
 * Turns focus and key events of a line edit into signals; the base class handles a focus change
 * before its signal goes out, but a key after it.
 */
#include "textbox.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool movedInsideWindow(const QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

} // namespace

TextBox::TextBox(QWidget *parent) : QLineEdit(parent) {}

void TextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (movedInsideWindow(event) && isEnabled())
        emit gotFocus();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (movedInsideWindow(event) && isEnabled())
        emit lostFocus();
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), event->text());
    // A handler may have moved the focus away (Enter): the key is done.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Directly connected handlers have run by now, so this sees their focus change; passing
        // Enter on would let the box act on it after losing the focus.
        if (!hasFocus()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
