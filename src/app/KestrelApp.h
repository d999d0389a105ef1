#pragma once
#include <QString>
#include <memory>

#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "uikit/MessageBoxSink.h"

namespace kestrel {

/// The application object: the project database and the state that the commands
/// share (the current data kind, the last imported file, the download/upload choices).
class CKestrelApp {
public:
    /// `dbPath` empty: the default place (ProjectDatabase::defaultPath).
    explicit CKestrelApp(const QString& dbPath = QString());
    ~CKestrelApp();

    QString m_strFileName = QStringLiteral("SDFile.txt"); ///< file name of the last import
    QString m_strFilePath;                                ///< full path chosen in the import dialog
    QString m_strCurveKind;                               ///< used by the horizontal-curve editor
    int m_nDataKind = KIND_COORD;                         ///< what the main list shows
    int m_nDownloadInstrument = 0;                        ///< choices passed between the transfer
    int m_nDownloadCategory = 0;                          ///  dialogs and their workers
    int m_nUploadType = 0;

    ProjectDatabase& db() { return *m_db; }

    /// Where messages go: message boxes, or a test's recording sink.
    IMessageSink& sink() { return *m_sink; }
    void setSink(IMessageSink* sink);
    MessageBoxSink& messageBoxes() { return m_boxes; }

    /// Empties the working tables and disconnects (the end of a run that held the lock).
    void shutDown();

private:
    MessageBoxSink m_boxes;
    IMessageSink* m_sink = &m_boxes;
    std::unique_ptr<ProjectDatabase> m_db;
};

/// Loads Qt's own Chinese texts (qtbase_zh_CN: the buttons and labels of the file,
/// print and message-box dialogs) from Qt's translation folder, else from
/// "translations" beside the program. Needs the application instance; false when
/// no translation was found (the dialogs then stay in English).
bool installQtTranslation();

/// The one application object of the process (set by main or a test).
CKestrelApp& theApp();
void setTheApp(CKestrelApp* app);

} // namespace kestrel
