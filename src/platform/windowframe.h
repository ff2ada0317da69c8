#pragma once

#include <Qt>

class QWidget;

// The frame of the program's dialogs and small windows, the same for all of
// them: a title bar with a close button (where the window may be closed by
// the user) and neither a minimise nor a maximise button.
namespace WindowFrame {

// The window flags of such a window. CustomizeWindowHint keeps the window
// system from adding buttons of its own.
Qt::WindowFlags dialogFlags(bool closeButton = true);

// The least width at which the window's title is not cut off in its title
// bar: the title in a bold font somewhat larger than the window's (title
// bars often use one), with room for the window icon and the close button.
int titleWidth(const QWidget *window);

// Makes `window` (a window without a parent widget) a transient of owner's
// window: kept above it and out of the task bar, as a child window would
// be, but neither disabled with it nor deleted with it.
void keepAbove(QWidget *window, const QWidget *owner);

} // namespace WindowFrame
