#pragma once

#include <QObject>
#include <QString>

// Finds a control of a window by its name (its objectName), wherever it sits
// among the window's children; nullptr when there is none. For the tests,
// which reach every control by its name; the program itself never looks a
// control up by name (tst_nonamelookups).
template <class T> T *findControl(const QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}
