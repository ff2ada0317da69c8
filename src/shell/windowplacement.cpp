/*
 * Centres windows and converts twips using the window's screen, or the primary screen when it has
 * none.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

static QScreen *screenOf(const QWidget *window)
{
    QScreen *s = window->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

void centreOnScreen(QWidget *window)
{
    const QScreen *s = screenOf(window);
    if (!s)
        return;
    // The screen's own origin counts: at left 1920 and width 1920, a window 800 wide goes to 1920
    // + 560 = 2480.
    const QRect area = s->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

static int twips(double dpi, int twips)
{
    // At 96 dpi 1440 twips give 96 pixels, and 100 twips (6.67) round to 7.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int twipsToPixelsX(const QWidget *window, int t)
{
    const QScreen *s = screenOf(window);
    return twips(s ? s->logicalDotsPerInchX() : 96.0, t);
}

int twipsToPixelsY(const QWidget *window, int t)
{
    const QScreen *s = screenOf(window);
    return twips(s ? s->logicalDotsPerInchY() : 96.0, t);
}
