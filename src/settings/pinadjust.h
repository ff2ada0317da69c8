#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class UpDown;

// The "Pin Adjustment" window of "Change Pin": four digits, each with a
// 0..9 spinner, "OK" and "Cancel". It starts from the PIN the main window
// shows and reports done() when the user has pressed a button; "Cancel",
// and closing the window by its frame, put the starting digits back.
//
// From the keyboard: Tab goes through the four digits, "OK" and "Cancel".
// A digit typed replaces the digit that has the focus and moves on to the
// next (after the last to "OK"); Backspace goes back one place and puts the
// digit that place had when the window opened back; Up and Down step the
// focused digit as its spinner's arrows do, Left and Right move between the
// digits; Enter is "OK" (or the button that has the focus), Escape "Cancel".
// The four digits stay 0..9 whatever is typed.
//
// The window has no parent widget, so disabling the main window while it
// is open leaves it usable; it is a transient of the main window, which
// keeps it out of the task bar.
class PinAdjust : public QDialog
{
    Q_OBJECT
public:
    explicit PinAdjust(const QString &pinValue, QWidget *transientFor = nullptr);

    // The four digit texts joined ("0123").
    QString digits() const;
    bool isDone() const { return m_done; }

    QLabel *PinDigit(int i) const { return m_digits.at(static_cast<size_t>(i)); }
    UpDown *UpDown1(int i) const { return m_spinners.at(static_cast<size_t>(i)); }
    QPushButton *OKButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

    // Shows the window centred over the screen.
    void showCentred();

signals:
    void done();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpDown1_Change(int i);
    void OKButton_Click();
    void CancelButton_Click();
    void finish();
    // The digit a key acts on: the focused one, else where typing stands.
    int place() const;
    void focusPlace(int i);

    int m_place = 0; // 4: past the last digit

    QString m_remembered;
    std::array<QLabel *, 4> m_digits{};
    std::array<UpDown *, 4> m_spinners{};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_done = false;
};
