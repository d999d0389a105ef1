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

/// A sink that answers every question with yes and keeps no messages: nothing grows
/// over a run of millions of inputs.
class QuietSink : public kestrel::IMessageSink {
public:
    void message(const QString&, Icon) override {}
    bool question(const QString&) override { return true; }
};

/// The one quiet sink of the run (kept to the end, like the database).
inline QuietSink& quietSink()
{
    static QuietSink* sink = new QuietSink;
    return *sink;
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

#if __has_include("comm/DownloadTable.h")
#include "comm/DownloadTable.h"
namespace fuzzsupport {
/// The downloads of the download table, the USB download (which parses nothing) last.
inline int downloadCount() { return int(kestrel::downloadTable().size()); }
inline const kestrel::DownloadRow& download(int which) { return kestrel::downloadTable().at(which); }

/// Every parsed row has one value per column of its table.
inline void checkShape(const kestrel::ParsedRows& parsed)
{
    for (const kestrel::TableRows& t : parsed.tables)
        for (qsizetype r = 0; r < t.rowCount(); ++r)
            if (t.row(r).size() != t.columns.size())
                __builtin_trap();
}
} // namespace fuzzsupport
#endif

#if __has_include("exchange/ImportRegistry.h")
#include "exchange/ImportRegistry.h"
namespace fuzzsupport {
/// Runs the importer of (type, format) with the separator on the bytes: it must
/// finish, report success (a text file's lines that do not fit are skipped, not an
/// error), and give every listed row the list's columns.
inline void importBytes(int type, int format, int separator, const QByteArray& bytes)
{
    static kestrel::RecordingSink* sink = new kestrel::RecordingSink;
    kestrel::ProjectDatabase& db = database(*sink);
    const kestrel::ImportFn* fn = kestrel::ImportRegistry::instance().find(type, format);
    if (!fn)
        __builtin_trap();
    kestrel::ImportOptions o;
    o.type = type;
    o.format = format;
    o.separator = separator;
    const kestrel::ImportOutcome r = (*fn)(db, o, bytes, *sink);
    if (!r.ok)
        __builtin_trap();
    for (qsizetype row = 0; row < r.list.rows.size(); ++row)
        if (r.list.rows.cellCount(row) != r.list.columns.size())
            __builtin_trap();
    sink->clear();
}
} // namespace fuzzsupport
#endif
