#pragma once

#include <QString>
#include <QStringList>

// The system's text editor for a file, as a program and its arguments for
// the processes seam: on Windows the system's Notepad, elsewhere the
// desktop's default application for the file through xdg-open. The path is
// always the one argument, so blanks in it neither split it nor reach a
// shell.
struct TextEditorCommand
{
    QString program;
    QStringList arguments;
};
TextEditorCommand textEditorFor(const QString &path);
