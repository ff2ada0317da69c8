#pragma once

#include "prompts.h"

// The program's prompts: QMessageBox, QInputDialog and QFileDialog, parented
// to the active window.
class QtPrompts final : public Prompts
{
public:
    Answer message(const Message &message) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;

    // "Text (*.txt)|*.txt" -> "Text (*.txt)"; pairs become ";;"-separated.
    static QString qtFilter(const QString &classicFilter);
};
