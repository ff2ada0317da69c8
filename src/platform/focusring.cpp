#include "focusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int RingWidth = 2;
constexpr int Gap = 1; // between the control and the ring

class RingWidget : public QWidget
{
public:
    explicit RingWidget(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        const QRect r = rect();
        p.fillRect(QRect(r.left(), r.top(), r.width(), RingWidth), colour);
        p.fillRect(QRect(r.left(), r.bottom() - RingWidth + 1, r.width(), RingWidth), colour);
        p.fillRect(QRect(r.left(), r.top(), RingWidth, r.height()), colour);
        p.fillRect(QRect(r.right() - RingWidth + 1, r.top(), RingWidth, r.height()), colour);
    }
};

bool ringed(const QWidget *w)
{
    if (!w || w->isWindow())
        return false;
    const Qt::WindowType type = w->window()->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

} // namespace

FocusRing::FocusRing(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
    follow(QApplication::focusWidget());
}

FocusRing::~FocusRing()
{
    unwatch();
    delete m_ring.data();
}

void FocusRing::follow(QWidget *now)
{
    unwatch();
    m_target = ringed(now) ? now : nullptr;
    if (!m_target) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    // The control and each widget it lies in: a move of any of them moves it.
    for (QWidget *w = m_target; w && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
    place();
}

void FocusRing::unwatch()
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
}

void FocusRing::place()
{
    if (!m_target)
        return;
    QWidget *window = m_target->window();
    if (!m_ring)
        m_ring = new RingWidget(window);
    else if (m_ring->parentWidget() != window)
        m_ring->setParent(window);
    const QRect control(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    const int out = RingWidth + Gap;
    m_ring->setGeometry(control.adjusted(-out, -out, out, out) & window->rect());
    m_ring->raise();
    m_ring->setVisible(m_target->isVisible());
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched->isWidgetType())
            place();
        break;
    case QEvent::ParentChange:
        follow(m_target);
        break;
    default:
        break;
    }
    return false;
}
