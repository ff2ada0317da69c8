#include "windowframe.h"

#include <QFontMetrics>
#include <QWidget>
#include <QWindow>

namespace WindowFrame {

Qt::WindowFlags dialogFlags(bool closeButton)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

int titleWidth(const QWidget *window)
{
    QFont font = window->font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.2);
    else
        font.setPixelSize(font.pixelSize() * 6 / 5);
    const QFontMetrics metrics(font);
    // The icon, the close button and the margins between them: about four
    // lines' height.
    return metrics.horizontalAdvance(window->windowTitle()) + 4 * metrics.height();
}

void keepAbove(QWidget *window, const QWidget *owner)
{
    if (!owner)
        return;
    window->winId(); // the native window, so that it can name its owner
    if (QWindow *own = window->windowHandle(); own && owner->window()->windowHandle())
        own->setTransientParent(owner->window()->windowHandle());
}

} // namespace WindowFrame
