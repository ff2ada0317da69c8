/*
 * Rewrites the tips and status text of a port selector from what SerialLine reports. The
 * constructor, a change of choice and the filtered events all end in refresh(), which asks for
 * each device anew. The object is a child of the selector and goes with it.
 */
#include "portlist.h"

#include "portmap.h"
#include "serialline.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>

PortList::PortList(QComboBox &combo, const SerialLine &line, QLabel *status)
    : QObject(&combo), m_combo(combo), m_line(line), m_status(status)
{
    combo.installEventFilter(this);
    connect(&combo, &QComboBox::currentIndexChanged, this, &PortList::refresh);
    refresh();
}

QString PortList::statusText() const
{
    // No choice is index -1, which gives 0 here.
    const int n = m_combo.currentIndex() + 1;
    if (n < 1)
        return {};
    return PortMap::statusText(n, m_line.device(n));
}

void PortList::refresh()
{
    for (int i = 0; i < m_combo.count(); ++i)
        m_combo.setItemData(i, PortMap::deviceTip(m_line.device(i + 1)), Qt::ToolTipRole);
    const QString status = statusText();
    m_combo.setStatusTip(status);
    if (!m_status)
        return;
    // A maximum width set on the label wins over its present width.
    const int width =
        m_status->maximumWidth() < QWIDGETSIZE_MAX ? m_status->maximumWidth() : m_status->width();
    m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideMiddle, width));
    m_status->setToolTip(status);
}

bool PortList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_combo) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Show:
            refresh();
            break;
        default:
            break;
        }
    }
    // The event is passed on after the refresh, so the list still opens.
    return QObject::eventFilter(watched, event);
}
