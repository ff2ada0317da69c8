#include "keyboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

bool isStop(const QWidget *w, const QWidget *window)
{
    if (w->isWindow() || w->window() != window)
        return false;
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    if (!w->isEnabled() || !w->isVisibleTo(window))
        return false;
    // Shown, but under a frame that lies over it.
    if (window->isVisible()) {
        const QWidget *top = window->childAt(w->mapTo(window, w->rect().center()));
        if (top && top != w && !w->isAncestorOf(top))
            return false;
    }
    // An editor an item view opened over a cell belongs to the view.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return false;
    return true;
}

// Whether b lies in the row that a starts: their tops, or their middles (a
// box beside a taller spinner), lie within half the smaller height.
bool sameRow(const QRect &a, const QRect &b)
{
    const int tolerance = std::min(a.height(), b.height()) / 2;
    return std::abs(b.top() - a.top()) <= tolerance ||
           std::abs(b.center().y() - a.center().y()) <= tolerance;
}

// The direct children of one widget, in reading order: top to bottom, a row
// being those in the row of its topmost (sameRow()), left to right within a
// row.
QList<QWidget *> blocksInOrder(QList<QWidget *> blocks)
{
    std::sort(blocks.begin(), blocks.end(), [](const QWidget *a, const QWidget *b) {
        const QRect ga = a->geometry();
        const QRect gb = b->geometry();
        return ga.top() != gb.top() ? ga.top() < gb.top() : ga.left() < gb.left();
    });
    QList<QWidget *> ordered;
    for (qsizetype i = 0; i < blocks.size();) {
        const QRect first = blocks[i]->geometry();
        qsizetype end = i + 1;
        while (end < blocks.size() && sameRow(first, blocks[end]->geometry()))
            ++end;
        QList<QWidget *> row = blocks.mid(i, end - i);
        std::stable_sort(row.begin(), row.end(), [](const QWidget *a, const QWidget *b) {
            return a->geometry().left() < b->geometry().left();
        });
        ordered += row;
        i = end;
    }
    return ordered;
}

// `widgets` (all inside `window`) in reading order, frame by frame.
QList<QWidget *> inReadingOrder(QWidget *window, const QList<QWidget *> &widgets)
{
    // Each widget's path from the window down: the child of each level that
    // holds it.
    QHash<QWidget *, QList<QWidget *>> paths;
    QHash<QWidget *, QList<QWidget *>> blocksOf; // container -> its children that hold some
    for (QWidget *w : widgets) {
        QList<QWidget *> path;
        for (QWidget *p = w; p && p != window; p = p->parentWidget())
            path.prepend(p);
        for (QWidget *level : std::as_const(path)) {
            QList<QWidget *> &blocks = blocksOf[level->parentWidget()];
            if (!blocks.contains(level))
                blocks.append(level);
        }
        paths.insert(w, path);
    }
    QHash<QWidget *, qsizetype> rank; // a block's place among its siblings
    for (auto it = blocksOf.cbegin(); it != blocksOf.cend(); ++it) {
        const QList<QWidget *> ordered = blocksInOrder(it.value());
        for (qsizetype i = 0; i < ordered.size(); ++i)
            rank.insert(ordered[i], i);
    }
    QList<QWidget *> out = widgets;
    std::sort(out.begin(), out.end(), [&](QWidget *a, QWidget *b) {
        const QList<QWidget *> &pa = paths[a];
        const QList<QWidget *> &pb = paths[b];
        for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i)
            if (pa[i] != pb[i])
                return rank[pa[i]] < rank[pb[i]];
        return pa.size() < pb.size(); // a frame that is a stop before what it holds
    });
    return out;
}

// Qt's own dialogs and pop-ups keep the order Qt gives them.
bool keepsQtOrder(const QWidget *window)
{
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return true;
    for (const char *qtDialog : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog",
                                 "QColorDialog", "QFontDialog", "QErrorMessage", "QWizard"})
        if (window->inherits(qtDialog))
            return true;
    return false;
}

// A control that takes Tab as its own input.
bool takesTab(const QWidget *w)
{
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->tabChangesFocus() && !text->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return !text->tabChangesFocus() && !text->isReadOnly();
    // An item view's open editor: the view moves on to the next cell.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

} // namespace

QList<QWidget *> Keyboard::tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (isStop(w, window))
            stops.append(w);
    return inReadingOrder(window, stops);
}

ReadingOrderTabs::ReadingOrderTabs(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

ReadingOrderTabs::~ReadingOrderTabs()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ReadingOrderTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers others =
        key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier)
        return false; // Ctrl+Tab changes tabs
    bool forward = true;
    if (key->key() == Qt::Key_Backtab)
        forward = false;
    else if (key->key() == Qt::Key_Tab)
        forward = !(key->modifiers() & Qt::ShiftModifier);
    else
        return false;

    auto *target = static_cast<QWidget *>(watched);
    QWidget *window = target->window();
    if (keepsQtOrder(window))
        return false;
    QWidget *from = QApplication::focusWidget();
    if (!from || from->window() != window)
        from = target;
    if (takesTab(from))
        return false;
    const QList<QWidget *> stops = Keyboard::tabStops(window);
    if (stops.isEmpty())
        return false;

    // The stop that has the focus, or holds the control that has it.
    qsizetype at = stops.indexOf(from);
    for (qsizetype i = 0; at < 0 && i < stops.size(); ++i)
        if (stops[i]->isAncestorOf(from))
            at = i;
    QWidget *next = nullptr;
    if (at >= 0) {
        next = stops[(at + (forward ? 1 : stops.size() - 1)) % stops.size()];
    } else if (from == window) {
        next = forward ? stops.first() : stops.last();
    } else {
        // A control that is no stop: on from where it sits.
        QList<QWidget *> order = inReadingOrder(window, stops + QList<QWidget *>{from});
        const qsizetype i = order.indexOf(from);
        order.removeAt(i);
        next = forward ? order[i % order.size()] : order[(i + order.size() - 1) % order.size()];
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

AppKey::AppKey(const QKeySequence &key, std::function<void()> action, QObject *parent)
    : QObject(parent), m_key(key), m_action(std::move(action))
{
    QCoreApplication::instance()->installEventFilter(this);
}

AppKey::~AppKey()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

namespace {

// Whether a key press that reached `before` goes on to `now`: from the
// native window to its widget with the focus, or from a control to a parent.
bool onTheWay(const QObject *before, const QObject *now)
{
    const auto *widget = qobject_cast<const QWidget *>(now);
    if (!widget)
        return false;
    if (const auto *window = qobject_cast<const QWindow *>(before))
        return widget->window()->windowHandle() == window;
    const auto *control = qobject_cast<const QWidget *>(before);
    return control && widget->isAncestorOf(control);
}

} // namespace

bool AppKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != m_key[0].key())
        return false;
    if (event->type() == QEvent::KeyRelease) {
        m_press = nullptr; // the next press is a new one
        return false;
    }
    if ((key->modifiers() & ~Qt::KeypadModifier) != m_key[0].keyboardModifiers())
        return false;
    // The press goes on as any key does (the splash closes on any key) and
    // passes here once for each receiver on its way: the action runs at the
    // first.
    const bool again = key == m_press && m_receiver && onTheWay(m_receiver, watched);
    m_press = key;
    m_receiver = watched;
    if (!again && !key->isAutoRepeat() && m_action)
        m_action();
    return false;
}

namespace {

class EscapeCloses : public QObject
{
public:
    explicit EscapeCloses(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The key reaches the window itself only when no control used it.
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_window->close();
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

void closeOnEscape(QWidget *window)
{
    new EscapeCloses(window);
}
