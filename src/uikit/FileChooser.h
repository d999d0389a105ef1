#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace kestrel {

/// Asks the user for a file or folder. The GUI uses file dialogs; tests install a
/// chooser that answers from a queue, so no test ever waits on a modal dialog.
class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    /// Empty text when the user cancels. `filter` is in Qt's "Text (*.txt);;All (*)" form.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix = QString(), bool confirmOverwrite = true) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption) = 0;
};

/// The real file dialogs.
class DialogFileChooser : public IFileChooser {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& defaultSuffix,
                         bool confirmOverwrite) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption) override;
};

/// Answers each request with the next queued text ("" = cancelled); records the requests.
class ScriptedFileChooser : public IFileChooser {
public:
    QStringList answers;
    QStringList requests;
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&, bool) override { return next(caption); }
    QString openFileName(QWidget*, const QString& caption, const QString&) override { return next(caption); }
    QString existingDirectory(QWidget*, const QString& caption) override { return next(caption); }

private:
    QString next(const QString& caption)
    {
        requests << caption;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

/// The chooser the program uses (the dialogs unless a test installed another).
IFileChooser& fileChooser();
void setFileChooser(IFileChooser* chooser);

} // namespace kestrel
