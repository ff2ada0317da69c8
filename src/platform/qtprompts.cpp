/*
 * Turns each prompt request into a modal Qt dialog, blocks until the user has answered, and hands
 * back a plain value. Message boxes map the request's icon and button set to Qt's and the pressed
 * button back to an answer. Text and file prompts return no value when cancelled. Both file
 * prompts take the same path: build the start path and filter, prepare the dialog, set its mode,
 * run it.
 */
#include "qtprompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Icons and types from the name and the kind of entry only: nothing is read.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        // Passing only Folder or File picks a generic icon, so the base class never gets a file to
        // inspect.
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        // The suffix is what follows the last dot: "a.tar.gz" gives "GZ File", and "Makefile",
        // having none, gives "File".
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
};

} // namespace

QtPrompts::QtPrompts() : m_icons(std::make_unique<NameOnlyIconProvider>()) {}

// Defined here because the header only forward-declares QFileIconProvider, and the unique_ptr
// needs the complete type to delete it.
QtPrompts::~QtPrompts() = default;

void QtPrompts::prepareFileDialog(QFileDialog &dialog) const
{
#ifndef Q_OS_WIN
    // The option has to come first: a dialog still set to be native ignores an icon provider. The
    // dialog does not take ownership of the provider.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(m_icons.get());
#else
    Q_UNUSED(dialog);
#endif
}

Prompts::Answer QtPrompts::message(const Message &m)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.title.isEmpty() ? applicationTitle() : m.title);
    // The program's texts break lines with CR LF or a bare CR, as the
    // instrument's tools always have; Qt breaks on LF.
    QString text = m.text;
    // CR LF is replaced before the bare CR, or each pair would become two line breaks. "a\r\nb\rc"
    // becomes three lines with no blank one between them.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    if (!m.detail.isEmpty())
        box.setInformativeText(m.detail);
    switch (m.icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (m.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    default:
        // Closing the box by its frame counts as its cancelling button.
        return m.buttons == Buttons::Ok      ? Answer::Ok
               : m.buttons == Buttons::YesNo ? Answer::No
                                             : Answer::Cancel;
    }
}

std::optional<QString> QtPrompts::input(const QString &prompt, const QString &title,
                                        const QString &defaultText)
{
    // The flag tells a cancelled prompt from an accepted empty text: the first gives nullopt, the
    // second an empty string.
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(),
                                               title.isEmpty() ? applicationTitle() : title, prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

// Keeps the parts at even positions, which are the labels, and drops the patterns between them. "A
// (*.a)|*.a|All (*)|*" gives "A (*.a);;All (*)". Qt reads the pattern from the parentheses, so a
// label has to carry its own.
QString QtPrompts::qtFilter(const QString &classicFilter)
{
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2)
        out << parts[i];
    return out.join(QStringLiteral(";;"));
}

// Joins folder and name into the one path the dialog takes, from which it gets both the folder to
// list and the name to preselect. An absolute file name wins over the folder, and an empty one
// leaves just the folder.
static QString startPath(const Prompts::FileRequest &r)
{
    if (r.folder.isEmpty())
        return r.fileName;
    return QDir(r.folder).filePath(r.fileName);
}

std::optional<QString> QtPrompts::openFile(const FileRequest &r)
{
    QFileDialog dialog(QApplication::activeWindow(), r.title, startPath(r), qtFilter(r.filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtPrompts::saveFile(const FileRequest &r)
{
    QFileDialog dialog(QApplication::activeWindow(), r.title, startPath(r), qtFilter(r.filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type the name of a file that does not exist yet, which ExistingFile
    // would refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog asks before replacing an existing file.
    if (!r.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
