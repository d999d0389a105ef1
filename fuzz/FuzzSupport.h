#pragma once
// Shared by the fuzz targets: a project database in memory-backed temporary storage
// that each input writes into, and a sink that swallows messages.
#include <QByteArray>
#include <QTemporaryDir>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"

namespace fuzzsupport {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// One database for the whole run: created once, reused by every input, and never
/// destroyed (at exit QtSql's connection registry is gone before function statics).
inline kestrel::ProjectDatabase& database(kestrel::IMessageSink& sink)
{
    static QTemporaryDir* dir = new QTemporaryDir;
    static kestrel::ProjectDatabase* db = [&] {
        auto* d = new kestrel::ProjectDatabase(dir->filePath(QStringLiteral("fuzz.db")), &sink);
        d->Connect();
        return d;
    }();
    return *db;
}

} // namespace fuzzsupport

#if __has_include("comm/RecordStore.h")
#include "comm/RecordStore.h"
namespace fuzzsupport {
/// Every parsed row has one value per column of its table.
inline void checkShape(const kestrel::ParsedRows& parsed)
{
    for (const kestrel::TableRows& t : parsed.tables)
        for (const QVariantList& row : t.rows)
            if (row.size() != t.columns.size())
                __builtin_trap();
}
} // namespace fuzzsupport
#endif
