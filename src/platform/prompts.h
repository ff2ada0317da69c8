#pragma once

#include <QString>

#include <optional>

// The prompts seam: modal message boxes, the one-line input box and the file
// dialogs. QtPrompts shows the real dialogs; ScriptedPrompts answers from a
// script and records every text it was shown.
class Prompts
{
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    struct Message
    {
        QString text;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString title; // empty: the application's title
        // More about it, shown under the text (the device and the system's
        // reason beside a fixed message); empty: none.
        QString detail = QString();
    };

    // A file dialog. filter uses the classic "Description|pattern" form, for
    // example "Text (*.txt)|*.txt".
    struct FileRequest
    {
        QString title;
        QString folder;
        QString fileName;
        QString filter;
        // The save dialog asks before replacing an existing file; false
        // where the program asks its own question.
        bool confirmOverwrite = true;
    };

    virtual ~Prompts() = default;

    virtual Answer message(const Message &message) = 0;
    // The input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &title,
                                         const QString &defaultText) = 0;
    // The chosen path, or nullopt when cancelled. The save dialog asks before
    // replacing an existing file unless the request says otherwise.
    virtual std::optional<QString> openFile(const FileRequest &request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest &request) = 0;

    // Shorthand for the common OK box.
    void tell(const QString &text, Icon icon = Icon::None)
    {
        message(Message{text, Buttons::Ok, icon, QString()});
    }

    // The title shown when a message has none of its own.
    static QString applicationTitle() { return QStringLiteral("txsetup"); }
};
