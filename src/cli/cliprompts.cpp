/*
 * Turns each prompt into text for the caller's tell function and an immediate answer fixed by the
 * --yes flag, the file path or the button set. Questions turned down leave a flag that the caller
 * can read afterwards.
 */
#include "cliprompts.h"

#include <QRegularExpression>

QString CliPrompts::plainText(const QString &text)
{
    // CR LF stands first in the pattern so that the pair counts as one line end; tried singly,
    // "a\r\nb" would gain an empty line between a and b.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString &line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

Prompts::Answer CliPrompts::message(const Message &message)
{
    m_messages << message.text;
    // A held-back text is compared whole and unformatted, and its detail is silenced with it. It
    // has been added to m_messages all the same.
    if (m_tell && !m_heldBack.contains(message.text)) {
        m_tell(plainText(message.text));
        if (!message.detail.isEmpty())
            m_tell(plainText(message.detail));
    }
    switch (message.buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        if (m_yes) {
            if (m_tell)
                m_tell(QStringLiteral("(answered OK: --yes)"));
            return Answer::Ok;
        }
        m_refused = true;
        if (m_tell)
            m_tell(QStringLiteral("(answered Cancel; give --yes to answer OK)"));
        return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        if (m_yes) {
            if (m_tell)
                m_tell(QStringLiteral("(answered Yes: --yes)"));
            return Answer::Yes;
        }
        m_refused = true;
        if (m_tell)
            m_tell(QStringLiteral("(answered No; give --yes to answer Yes)"));
        return Answer::No;
    // --yes has no effect here: answering Retry with nobody present could repeat a failure
    // endlessly.
    case Buttons::RetryCancel:
        m_refused = true;
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

std::optional<QString> CliPrompts::input(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> CliPrompts::openFile(const FileRequest &)
{
    if (m_file.isEmpty())
        return std::nullopt;
    return m_file;
}

std::optional<QString> CliPrompts::saveFile(const FileRequest &)
{
    if (m_file.isEmpty())
        return std::nullopt;
    return m_file;
}
