#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one way the program writes a file. The contents go to a temporary file
// beside path, which replaces the old file only once it is whole on disk; on
// any failure (a full disk, a quota, a lost network share, a folder that
// cannot be written) the old file stays as it was and no temporary file is
// left. Empty on success, else the reason as the system gives it.
//
// QSaveFile alone is not enough: Qt 6.4's commit() does not look at the
// error of its own last buffered write, so a full disk would put an empty
// or cut file in place of the old one and report success. The helper writes
// unbuffered, so every failed write is seen, and syncs the file before
// committing, so a write error a file server reports late is seen too.
std::optional<QString> saveFileAt(const QString &path, const QByteArray &contents);

// A text made safe as part of a default file name: every character other than
// an ASCII letter, a digit, a blank, "-" or "_" becomes "_", so that a unit
// identity holding "/", "\" or ".." cannot lead a dialog to another folder.
QString fileNamePart(const QString &text);

// The short status a window shows once its file is written: "Saved to "
// and the full path in the system's form.
QString savedToText(const QString &path);
