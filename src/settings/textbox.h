#pragma once

#include <QLineEdit>

// A text box that reports its focus changes and key presses the way the
// first tab's handlers want them: got focus and lost focus only for moves
// of the focus inside the window while the box is usable (not when the
// window itself is deactivated, a popup or message box opens, or the box is
// disabled with the focus in it), and each key press before the box sees
// it, so a handler can act on Enter.
class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

signals:
    void gotFocus();
    void lostFocus();
    // text: what the key types (empty for keys that type nothing).
    void keyPressed(int key, const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
