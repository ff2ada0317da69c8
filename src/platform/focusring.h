#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// A ring in the palette's highlight colour round the control that has the
// keyboard focus, in every window of the program, whatever the style draws
// of its own (some styles show nothing on a focused button until a key was
// pressed, and nothing at all on a control the style does not know). The
// ring lies over the window just outside the control (inside it where the
// control meets the window's edge), takes no mouse clicks, and follows the
// control as the window's layout moves it. Installed once on the
// application.
class FocusRing : public QObject
{
    Q_OBJECT
public:
    explicit FocusRing(QObject *parent = nullptr);
    ~FocusRing() override;

    // The control ringed now (nullptr: none).
    QWidget *target() const { return m_target; }
    // The ring itself (nullptr until a control had the focus).
    QWidget *ring() const { return m_ring; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *now);
    void place();
    void unwatch();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
    QList<QPointer<QWidget>> m_watched; // the target and its parents
};
