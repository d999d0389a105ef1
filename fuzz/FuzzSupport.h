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

/// One database for the whole run: created once, reused by every input.
inline kestrel::ProjectDatabase& database(kestrel::IMessageSink& sink)
{
    static QTemporaryDir dir;
    static std::unique_ptr<kestrel::ProjectDatabase> db;
    if (!db) {
        db = std::make_unique<kestrel::ProjectDatabase>(dir.filePath(QStringLiteral("fuzz.db")), &sink);
        db->Connect();
    }
    return *db;
}

} // namespace fuzzsupport
