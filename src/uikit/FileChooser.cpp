/*
 * Implements the dialog-backed chooser and the program-wide switch between choosers. fileChooser()
 * hands out the chooser installed by setFileChooser() while one is set, and otherwise the single
 * static DialogFileChooser, so callers always get a usable reference.
 */
#include "uikit/FileChooser.h"
#include <QFileDialog>

namespace kestrel {

QString DialogFileChooser::saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                        const QString& defaultSuffix, bool confirmOverwrite)
{
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    // The Qt option is the inverse of the caller's flag, so passing true keeps Qt's overwrite
    // prompt.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    // A dialog that is accepted with no file selected still counts as cancelled and yields empty
    // text.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

QString DialogFileChooser::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString DialogFileChooser::existingDirectory(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption);
}

namespace {
DialogFileChooser g_dialogs;
IFileChooser* g_chooser = nullptr;
}

IFileChooser& fileChooser() { return g_chooser ? *g_chooser : g_dialogs; }
// The pointer is only stored and never deleted; passing nullptr goes back to the dialogs.
void setFileChooser(IFileChooser* chooser) { g_chooser = chooser; }

} // namespace kestrel
