#pragma once

#include "platform/prompts.h"

#include <QStringList>

#include <functional>

// The prompts of txsetup-cli: nobody is there to answer, so nothing waits.
// Every message is written to standard error (through tell) as it comes; a
// question (OK/Cancel, Yes/No) is answered OK or Yes when the command line
// said --yes and refused (Cancel or No) otherwise; the file dialogs answer
// with the FILE of the command line; the input box is cancelled.
class CliPrompts final : public Prompts
{
public:
    // tell: where a message's text goes (one line or more, no line end).
    CliPrompts(std::function<void(const QString &)> tell, bool yes)
        : m_tell(std::move(tell)), m_yes(yes)
    {
    }

    void setFile(const QString &path) { m_file = path; }
    // Messages with these texts are kept (messages()) but not written: the
    // completion messages of an operation, for which the command's own
    // result on standard output stands.
    void holdBack(const QStringList &texts) { m_heldBack = texts; }

    Answer message(const Message &message) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;

    // The texts shown so far, and whether a question was refused.
    const QStringList &messages() const { return m_messages; }
    bool refusedQuestion() const { return m_refused; }

    // A message box text as lines for a terminal: CR LF, CR and LF all end a
    // line, blanks around each line and empty lines at either end go.
    static QString plainText(const QString &text);

private:
    std::function<void(const QString &)> m_tell;
    bool m_yes;
    QString m_file;
    QStringList m_heldBack;
    QStringList m_messages;
    bool m_refused = false;
};
