#pragma once
// What the tests of the main window and its dialogs start from: the program's app on a
// database in a temporary folder, messages recorded, file choosers scripted, and the
// main window over them. A test class derives from QObject and from this fixture.
#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "base/Messages.h"
#include "db/ProjectDatabase.h"
#include "uikit/FileChooser.h"

namespace testsupport {

class FrameFixture {
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<kestrel::CKestrelApp> m_app;
    std::unique_ptr<kestrel::CMainFrame> m_frame;
    kestrel::RecordingSink m_sink;
    kestrel::ScriptedFileChooser m_chooser;

    QString dbPath() const { return m_dir.filePath(QStringLiteral("Adjustment.db")); }

    /// Opens the app on dbPath() and builds the main window (not shown); messages and
    /// file-chooser answers start empty. False when the database does not connect.
    bool openFrame()
    {
        m_app = std::make_unique<kestrel::CKestrelApp>(dbPath());
        m_app->setSink(&m_sink);
        if (!m_app->db().Connect())
            return false;
        kestrel::setFileChooser(&m_chooser);
        m_frame = std::make_unique<kestrel::CMainFrame>(*m_app);
        m_sink.clear();
        m_chooser.answers.clear();
        m_chooser.requests.clear();
        return true;
    }

    /// Closes the window, empties the given tables, and closes the app.
    void closeFrame(const QStringList& emptiedTables = {})
    {
        m_frame.reset();
        for (const QString& table : emptiedTables)
            m_app->db().ExecuteSql(QStringLiteral("delete from ") + table);
        m_app.reset();
        kestrel::setFileChooser(nullptr);
    }
};

/// The texts of a combo box's entries, in order.
inline QStringList comboItems(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace testsupport
