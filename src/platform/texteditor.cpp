/*
 * Picks the command that opens a file for the user, without starting it; only Windows gets native
 * separators.
 */
#include "texteditor.h"

#include <QDir>

TextEditorCommand textEditorFor(const QString &path)
{
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\WINDOWS"));
    return {QDir::toNativeSeparators(QDir(windows).filePath(QStringLiteral("notepad.exe"))),
            {QDir::toNativeSeparators(path)}};
#else
    return {QStringLiteral("xdg-open"), {path}};
#endif
}
