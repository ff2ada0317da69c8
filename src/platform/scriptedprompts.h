#pragma once

#include "prompts.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// The tests' prompts: every prompt answers at once from a script and is
// recorded with the time it was shown. With the script empty a message box
// answers with its first button (OK or Yes), an input box and the file
// dialogs are cancelled.
class ScriptedPrompts final : public Prompts
{
public:
    struct Shown
    {
        enum class Kind { Message, Input, OpenFile, SaveFile } kind;
        Message message;      // for messages; text is the prompt for an input box
        FileRequest request;  // for file dialogs
        double atSeconds = 0; // when, by the clock given to the constructor
    };

    explicit ScriptedPrompts(std::function<double()> clockSeconds = {})
        : m_seconds(std::move(clockSeconds))
    {
    }

    // Scripts the answers, consumed in order by the prompts of that kind.
    void answerMessages(std::initializer_list<Answer> answers)
    {
        m_answers.insert(m_answers.end(), answers);
    }
    void answerInputs(std::initializer_list<std::optional<QString>> texts)
    {
        m_inputs.insert(m_inputs.end(), texts);
    }
    void answerFiles(std::initializer_list<std::optional<QString>> paths)
    {
        m_files.insert(m_files.end(), paths);
    }
    // Runs at each message box before it answers (to look at the window).
    void onMessage(std::function<void(const Message &)> hook) { m_hook = std::move(hook); }

    Answer message(const Message &message) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;

    const QList<Shown> &shown() const { return m_shown; }
    // The texts of the message boxes shown, in order.
    QStringList messageTexts() const;
    void clear() { m_shown.clear(); }

private:
    double seconds() const { return m_seconds ? m_seconds() : 0.0; }

    std::function<double()> m_seconds;
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<std::optional<QString>> m_files;
    std::function<void(const Message &)> m_hook;
    QList<Shown> m_shown;
};
