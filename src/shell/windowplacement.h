#pragma once

class QWidget;

// Centres a window on its screen: top = (screen height - window height) / 2,
// left likewise.
void centreOnScreen(QWidget *window);

// Pixels for a length in twips (1/1440 inch) on the window's screen.
int twipsToPixelsX(const QWidget *window, int twips);
int twipsToPixelsY(const QWidget *window, int twips);
