/*
 * Steps a bounded value from two arrow buttons. The mouse, keys on the spinner and keys on the
 * buddy box all end in a click of an arrow, whose handlers take the focus on pressed() and call
 * step() on clicked(). The limits and signals are therefore the same whichever way a step is asked
 * for.
 */
#include "updown.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

UpDown::UpDown(QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    // Focus from a click (a box's lost focus comes first), no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct
    {
        QToolButton *button;
        Qt::ArrowType arrow;
        const char *name;
        int delta;
    } buttons[] = {{m_up, Qt::UpArrow, "up", +1}, {m_down, Qt::DownArrow, "down", -1}};
    for (const auto &b : buttons) {
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setArrowType(b.arrow);
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->setAutoRepeat(true);
        b.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b.button->setFixedWidth(16);
        layout->addWidget(b.button);
        // The spinner takes the focus on the press, before the click.
        connect(b.button, &QToolButton::pressed, this, [this] {
            if (focusPolicy() != Qt::NoFocus)
                setFocus(Qt::MouseFocusReason);
        });
        // Copied because the lambda outlives the loop and its local table.
        const int delta = b.delta;
        connect(b.button, &QToolButton::clicked, this, [this, delta] { step(delta); });
    }
}

void UpDown::setMinimum(int minimum)
{
    m_min = minimum;
    // The limits may stand in reverse order for a while, and std::clamp needs low <= high. With
    // 0..10 and value 0, a minimum of 20 clamps to 10..20 and gives 10. No signal is sent.
    m_value = std::clamp(m_value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void UpDown::setMaximum(int maximum)
{
    m_max = maximum;
    m_value = std::clamp(m_value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void UpDown::setRange(int minimum, int maximum)
{
    m_min = minimum;
    setMaximum(maximum);
}

void UpDown::setValue(int value)
{
    m_value = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void UpDown::step(int delta)
{
    const int lo = std::min(m_min, m_max);
    const int hi = std::max(m_min, m_max);
    // The sum is made in long long so that a step at the end of int's range can't overflow. At 10
    // of 0..10, +1 gives 11, clamped to 10, so change() stays silent.
    const int next =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(m_value) + delta, lo, hi));
    if (next != m_value) {
        m_value = next;
        emit change(m_value);
    }
    if (delta > 0)
        emit upClick();
    else
        emit downClick();
}

void UpDown::setBuddy(QWidget *box)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = box;
    if (box)
        box->installEventFilter(this);
}

QToolButton *UpDown::arrowFor(const QKeyEvent *event) const
{
    // The keypad flag is masked out so that arrows carrying it still count; Shift, Ctrl or Alt
    // leave the key to its usual handler.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return nullptr;
    if (event->key() == Qt::Key_Up)
        return m_up;
    if (event->key() == Qt::Key_Down)
        return m_down;
    return nullptr;
}

void UpDown::keyPressEvent(QKeyEvent *event)
{
    if (QToolButton *arrow = arrowFor(event)) {
        arrow->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_buddy || event->type() != QEvent::KeyPress)
        return false;
    QToolButton *arrow = arrowFor(static_cast<QKeyEvent *>(event));
    if (!arrow || !isEnabled() || !isVisible())
        return false;
    // As a click: the press takes the focus from the box (its lost focus
    // runs), the click steps; then the box has the focus again.
    const QPointer<QWidget> box = m_buddy;
    arrow->click();
    if (box && box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
    // Stops the key here, so the box doesn't act on it as well.
    return true;
}

void UpDown::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        isEnabled())
        emit gotFocus();
}

QSize UpDown::sizeHint() const
{
    return QSize(16, 22);
}
