#pragma once

#include "prompts.h"

#include <memory>

class QFileDialog;
class QFileIconProvider;

// The program's prompts: QMessageBox, QInputDialog and QFileDialog, parented
// to the active window.
//
// The file dialogs never open a file of the folder they list. A dialog that
// reads files for their icons or types (the MIME database looks into a file
// whose name it does not know, such as a database's "-wal") closes them
// again, and on POSIX systems closing any descriptor of a file drops every
// lock the process holds on it: the history database's locks would go, and
// another program could delete its WAL under it. So outside Windows the
// dialogs are Qt's own, with icons and types told from the name alone; on
// Windows (whose locks are not lost that way) they are the system's.
class QtPrompts final : public Prompts
{
public:
    QtPrompts();
    ~QtPrompts() override;

    Answer message(const Message &message) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;

    // Sets a file dialog up as the prompts show theirs (see the class
    // comment). The dialog must not outlive the prompts.
    void prepareFileDialog(QFileDialog &dialog) const;

    // "Text (*.txt)|*.txt" -> "Text (*.txt)"; pairs become ";;"-separated.
    static QString qtFilter(const QString &classicFilter);

private:
    std::unique_ptr<QFileIconProvider> m_icons;
};
