#pragma once
#include <QString>
#include <memory>

#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "uikit/MessageBoxSink.h"

namespace kestrel {

/// The application object: the project database and the state that the commands
/// share (the last imported file, the curve editor's element). The current data kind
/// belongs to the main list's model.
class CKestrelApp {
public:
    /// `dbPath` empty: the default place (ProjectDatabase::defaultPath).
    explicit CKestrelApp(const QString& dbPath = QString());
    ~CKestrelApp();

    QString m_strFileName = QStringLiteral("SDFile.txt"); ///< file name of the last import
    QString m_strFilePath;                                ///< full path chosen in the import dialog
    QString m_strCurveKind;                               ///< used by the horizontal-curve editor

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

} // namespace kestrel
