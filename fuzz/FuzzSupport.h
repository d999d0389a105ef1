#pragma once
// Shared by the fuzz targets: a project database in memory-backed temporary storage
// that each input writes into, and a sink that swallows messages.
#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace fuzzsupport {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// One database for the whole run: created once, reused by every input. It is never
/// destroyed: at exit QtSql's own statics may already be gone, and closing the
/// connection then would crash after the run.
inline kestrel::ProjectDatabase& database(kestrel::IMessageSink& sink)
{
    static QTemporaryDir dir;
    static kestrel::ProjectDatabase* db = nullptr;
    if (!db) {
        db = new kestrel::ProjectDatabase(dir.filePath(QStringLiteral("fuzz.db")), &sink);
        db->Connect();
    }
    return *db;
}

} // namespace fuzzsupport
