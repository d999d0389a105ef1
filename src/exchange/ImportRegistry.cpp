/*
 * Holds the importers in one table keyed by data type and format, and runs an import through it.
 * The table is a singleton whose constructor registers both groups of importers on first use.
 * runImport finds the importer, reads the whole file and hands the bytes over. When asked, it
 * fills the list's rows from the kind's table. wholeTextWithCrLf normalises line ends for the text
 * parsers.
 */
#include "exchange/ImportRegistry.h"
#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"

#include <QFile>

namespace kestrel {

ImportRegistry::ImportRegistry()
{
    registerInstrumentFileImporters(*this);
    registerTextFileImporters(*this);
}

ImportRegistry& ImportRegistry::instance()
{
    static ImportRegistry r;
    return r;
}

void ImportRegistry::add(int type, int format, ImportFn fn)
{
    // QMap::insert replaces an earlier importer under the same key, so a later registration wins.
    m_table.insert(qMakePair(type, format), std::move(fn));
}

const ImportFn* ImportRegistry::find(int type, int format) const
{
    auto it = m_table.constFind(qMakePair(type, format));
    // Falls back to the type's any-format entry: type 3, format 7 finds (3,7) missing and takes
    // (3,-1).
    if (it == m_table.constEnd())
        it = m_table.constFind(qMakePair(type, -1));
    return it == m_table.constEnd() ? nullptr : &it.value();
}

ImportOutcome runImport(ProjectDatabase& db, const ImportOptions& options, IMessageSink& sink, ListRows rows)
{
    ImportOutcome none;
    const ImportFn* fn = ImportRegistry::instance().find(options.type, options.format);
    if (!fn) {
        sink.message(QStringLiteral("This data type and format cannot be imported yet."), IMessageSink::Icon::Warning);
        return none;
    }
    QFile f(options.path);
    if (options.path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return none;
    }
    // The whole file is read into memory and moved to the importer, which owns it from then on.
    QByteArray bytes = f.readAll();
    f.close();
    ImportOutcome out = (*fn)(db, options, std::move(bytes), sink);
    // Rows are read only after a successful import that ends as its kind's table.
    if (out.ok && out.listInTable && rows == ListRows::Read)
        out.list.rows = fillRows(db, out.list.kind);
    return out;
}

ImportOutcome listInTable(int kind)
{
    ImportOutcome out;
    out.ok = true;
    out.listInTable = true;
    out.list = ListData{kind, listColumns(kind), {}};
    return out;
}

QString wholeTextWithCrLf(const QByteArray& bytes)
{
    const QString text = decodeFileText(bytes);
    // Text already ending every line with CR LF is returned as decoded, without a copy.
    if (endsEveryLineWithCrLf(QStringView(text)))
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last) end = n;
        qsizetype stop = end;
        // A CR before LF is dropped and "\r\n" appended, so "a\r\n" and "a\n" both give "a\r\n"; a
        // lone CR elsewhere stays.
        if (stop > start && text.at(stop - 1) == QLatin1Char('\r'))
            --stop;
        out += QStringView(text).mid(start, stop - start);
        out += QLatin1String("\r\n");
        // After a final LF, start equals n and no empty line is added; "a\nb" gives "a\r\nb\r\n".
        start = end + 1;
    }
    return out;
}

} // namespace kestrel
