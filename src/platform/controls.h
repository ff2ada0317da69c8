#pragma once

#include <QObject>
#include <QString>

// Finds a control of a window by its name (its objectName), wherever it sits
// among the window's children; nullptr when there is none. Used where one
// page of the main window sets a control that another page owns.
template <class T> T *findControl(const QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}
