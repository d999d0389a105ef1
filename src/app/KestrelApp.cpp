/*
 * Holds the global application pointer, installs the Chinese translation of Qt's own texts, and
 * owns the project database together with the message sink. That sink is shared by the database
 * and the process default. Messages go to the message boxes until setSink swaps in another sink.
 * shutDown saves and empties the working tables before disconnecting.
 */
#include "app/KestrelApp.h"
#include "db/SafetyCopy.h"

#include <QDebug>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrel {

namespace {
CKestrelApp* g_app = nullptr;
}

CKestrelApp& theApp()
{
    Q_ASSERT(g_app);
    return *g_app;
}

void setTheApp(CKestrelApp* app) { g_app = app; }

bool installQtTranslation()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Kept across calls: once a translator is installed, later calls return true without loading
    // another.
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(app);
    const QString name = QStringLiteral("qtbase_zh_CN");
    // Qt's install directory is tried first, then a translations folder next to the executable;
    // the translator is deleted if neither loads and installs.
    for (const QString& dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(name, dir) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

CKestrelApp::CKestrelApp(const QString& dbPath)
    : m_db(std::make_unique<ProjectDatabase>(dbPath, &m_boxes))
{
    setDefaultSink(m_sink);
}

CKestrelApp::~CKestrelApp()
{
    // Clears the global pointer only if it still points at this object.
    if (g_app == this)
        g_app = nullptr;
    setDefaultSink(nullptr);
}

void CKestrelApp::setSink(IMessageSink* sink)
{
    // A null sink restores the message boxes.
    m_sink = sink ? sink : &m_boxes;
    m_db->setSink(m_sink);
    setDefaultSink(m_sink);
}

void CKestrelApp::shutDown()
{
    if (m_db->IsConnected()) {
        // The day's working rows are kept in the safety copy before they go. A failure is
        // only logged: a message box here would hold up the exit.
        const QString why = saveSafetyCopy(*m_db);
        if (!why.isEmpty())
            qWarning().noquote() << QStringLiteral("上次的工作数据未能保存到安全副本 %1").arg(why);
        m_db->EmptyWorkingTables();
    }
    m_db->Disconnect();
}

} // namespace kestrel
