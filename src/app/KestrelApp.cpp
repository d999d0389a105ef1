#include "app/KestrelApp.h"

namespace kestrel {

CKestrelApp::CKestrelApp(const QString& dbPath)
    : m_db(std::make_unique<ProjectDatabase>(dbPath, &m_boxes))
{
    setDefaultSink(m_sink);
}

CKestrelApp::~CKestrelApp()
{
    setDefaultSink(nullptr);
}

void CKestrelApp::setSink(IMessageSink* sink)
{
    m_sink = sink ? sink : &m_boxes;
    m_db->setSink(m_sink);
    setDefaultSink(m_sink);
}

void CKestrelApp::shutDown()
{
    if (m_db->IsConnected())
        m_db->EmptyWorkingTables();
    m_db->Disconnect();
}

} // namespace kestrel
