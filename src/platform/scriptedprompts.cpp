/*
 * Answers prompts from queues filled beforehand, so code that asks the user runs unattended. Each
 * prompt first records itself in m_shown with its time, then takes the front entry of its queue.
 * The record is made even when the queue is empty and a fallback is returned.
 */
#include "scriptedprompts.h"

Prompts::Answer ScriptedPrompts::message(const Message &message)
{
    m_shown.append(Shown{Shown::Kind::Message, message, {}, seconds()});
    // Runs before the queue is checked, so an answer the hook adds to an empty script serves this
    // very box.
    if (m_hook)
        m_hook(message);
    if (!m_answers.empty()) {
        const Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    switch (message.buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    default:
        return Answer::Ok;
    }
}

std::optional<QString> ScriptedPrompts::input(const QString &prompt, const QString &title,
                                              const QString &defaultText)
{
    Q_UNUSED(defaultText);
    m_shown.append(Shown{
        Shown::Kind::Input, Message{prompt, Buttons::OkCancel, Icon::None, title}, {}, seconds()});
    if (m_inputs.empty())
        return std::nullopt;
    auto text = m_inputs.front();
    m_inputs.pop_front();
    return text;
}

std::optional<QString> ScriptedPrompts::openFile(const FileRequest &request)
{
    m_shown.append(Shown{Shown::Kind::OpenFile, {}, request, seconds()});
    if (m_files.empty())
        return std::nullopt;
    auto path = m_files.front();
    m_files.pop_front();
    return path;
}

std::optional<QString> ScriptedPrompts::saveFile(const FileRequest &request)
{
    m_shown.append(Shown{Shown::Kind::SaveFile, {}, request, seconds()});
    // Open and save requests draw on the same m_files, so paths must be scripted in the order both
    // occur.
    if (m_files.empty())
        return std::nullopt;
    auto path = m_files.front();
    m_files.pop_front();
    return path;
}

QStringList ScriptedPrompts::messageTexts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.kind == Shown::Kind::Message)
            out << s.message.text;
    return out;
}
