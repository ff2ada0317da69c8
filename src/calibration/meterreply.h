#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

struct Utils;

// The multimeter's reply line: comma-separated items ended by CR, of which
// only the third (counting from one) is used, the measured value in mA or V.
namespace MeterReply {

// The line is complete when the last character received so far is a CR.
bool lineComplete(QStringView buffer);
// What the meter port's receive handler does with bytes that arrived while
// a reading is awaited: they are added to the buffer, one character a byte;
// true when the line is then complete. A buffer that has grown past maxLine
// without being complete is no reply and is emptied.
bool takeReceived(QString &buffer, QByteArrayView data, qsizetype maxLine);
// The third item of the received text, as it stands (it carries the CR when
// the line has exactly three items); empty when there are fewer than three.
std::optional<QString> thirdItem(QStringView buffer);
// The value of a third item: blanks and the line's CR and LF around it are
// dropped, then the user's locale converts it (the meter's "." is taken in
// every locale, as ValLocal does). Empty when it is no finite number, so a
// garbled item is never read as 0.
std::optional<double> valueOf(const Utils &utils, const QString &item,
                              const QLocale &locale = QLocale());
// Both at once: the value of a complete line's third item.
std::optional<double> readingOf(const Utils &utils, QStringView buffer,
                                const QLocale &locale = QLocale());

} // namespace MeterReply
