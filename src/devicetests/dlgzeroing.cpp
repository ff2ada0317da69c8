/*
 * Builds a small fixed-size message window and finds, places and closes the one belonging to a
 * main window. of() returns the child that existing() finds or makes a new one, and finish()
 * closes it without deleting it, so a later of() gets the same object back.
 */
#include "dlgzeroing.h"

#include <QLabel>
#include <QVBoxLayout>

dlgZeroing::dlgZeroing(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("dlgZeroing"));
    setWindowTitle(QStringLiteral("Please wait..."));
    setModal(false);
    auto *label = new QLabel(QStringLiteral("ZEROING..."), this);
    label->setObjectName(QStringLiteral("lblZeroing"));
    QFont f = label->font();
    f.setPointSize(18);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->addWidget(label);
    // Comes last because the size hint depends on the font, margins and label set above.
    setFixedSize(sizeHint());
}

dlgZeroing *dlgZeroing::existing(QWidget *mainWindow)
{
    // The main window's own child, by its type: there is one at most.
    return mainWindow ? mainWindow->findChild<dlgZeroing *>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
}

dlgZeroing *dlgZeroing::of(QWidget *mainWindow)
{
    if (!mainWindow)
        return nullptr;
    dlgZeroing *made = existing(mainWindow);
    return made ? made : new dlgZeroing(mainWindow);
}

void dlgZeroing::showOver(QWidget *mainWindow)
{
    if (mainWindow) {
        const QRect g = mainWindow->frameGeometry();
        // rect() starts at 0,0, so its centre is half this window's size.
        move(g.center() - rect().center());
    }
    show();
}

void dlgZeroing::finish()
{
    hide();
    close();
}
