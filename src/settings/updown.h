#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

// A classic up/down spinner: two small arrow buttons beside a buddy box,
// with a minimum, a maximum and a value of its own. It has no text field:
// the buddy box shows whatever its handlers decide.
//
// Each click of an arrow first takes the focus (so the box that had it sees
// its lost focus first, as with any click elsewhere), then steps the value
// within minimum..maximum (change() when it moved) and reports upClick() or
// downClick() in every case, also at a limit; the first tab's handlers keep
// their own counts and check the limits themselves. Held down, an arrow
// repeats.
//
// The arrows are no Tab stop: the keyboard reaches them through the box
// they belong to (setBuddy()), where Up and Down do what a click of the up
// and the down arrow does (the box loses the focus to the spinner first, as
// on a click, and gets it back after the step). A spinner that has the
// focus from a click steps on Up and Down too.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    int value() const { return m_value; }
    // Sets the value, kept within the limits; no signal.
    void setValue(int value);

    // The box the arrows belong to: Up and Down on it click the arrows while
    // the spinner is enabled and shown.
    void setBuddy(QWidget *box);
    QWidget *buddy() const { return m_buddy; }

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

    QSize sizeHint() const override;

signals:
    void upClick();
    void downClick();
    void change(int value);
    // The spinner took the focus from another control of the window.
    void gotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int delta);
    // The arrow for Up or Down; nullptr for another key.
    QToolButton *arrowFor(const QKeyEvent *event) const;

    QToolButton *m_up;
    QToolButton *m_down;
    QPointer<QWidget> m_buddy;
    int m_min = 0;
    int m_max = 10;
    int m_value = 0;
};
