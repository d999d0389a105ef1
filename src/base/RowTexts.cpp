#include "base/RowTexts.h"

#include <cstring>

namespace kestrel {

RowTexts::RowTexts(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        append(r);
}

RowTexts::RowTexts(const QList<QStringList>& rows)
{
    m_rowEnd.reserve(rows.size());
    for (const QStringList& r : rows)
        append(r);
}

QByteArrayView RowTexts::cellUtf8(qsizetype r, qsizetype column) const
{
    if (r < 0 || r >= size() || column < 0 || column >= cellCount(r))
        return {};
    const qsizetype i = rowStart(r) + column;
    if (m_cellEnd.at(i) & kNullCell)
        return {};
    const qsizetype begin = textEnd(i - 1);
    // A view of an empty cell still points into the buffer, so it is not a null view.
    return QByteArrayView(m_text.constData() + begin, textEnd(i) - begin);
}

QString RowTexts::cell(qsizetype r, qsizetype column) const
{
    const QByteArrayView v = cellUtf8(r, column);
    return v.isNull() ? QString() : QString::fromUtf8(v);
}

QStringList RowTexts::row(qsizetype r) const
{
    QStringList out;
    const qsizetype n = cellCount(r);
    out.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        out << cell(r, c);
    return out;
}

QList<QStringList> RowTexts::toList() const
{
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out << row(r);
    return out;
}

void RowTexts::makeRoom(qsizetype bytes) const
{
    // The offsets hold 31 bits; beyond them cells would point at the wrong bytes, so the
    // list fails as a container that cannot grow does.
    if (m_text.size() + bytes > qsizetype(kOffsetMask))
        qBadAlloc();
}

void RowTexts::appendCell(QByteArrayView utf8, bool null)
{
    makeRoom(utf8.size());
    m_text.append(utf8);
    m_cellEnd << (quint32(m_text.size()) | (null ? kNullCell : 0u));
}

void RowTexts::endRow()
{
    m_rowEnd << quint32(m_cellEnd.size());
}

void RowTexts::append(const QStringList& row)
{
    for (const QString& s : row)
        appendCell(s.toUtf8(), s.isNull());
    endRow();
}

void RowTexts::append(std::span<const QByteArrayView> cells)
{
    // The list fill's path: room for the row is made once, then the cells are copied in.
    qsizetype bytes = 0;
    for (QByteArrayView c : cells)
        bytes += c.size();
    makeRoom(bytes);
    qsizetype end = m_text.size();
    m_text.resize(end + bytes);
    const qsizetype first = m_cellEnd.size();
    m_cellEnd.resize(first + qsizetype(cells.size()));
    char* text = m_text.data();
    quint32* ends = m_cellEnd.data() + first;
    for (QByteArrayView c : cells) {
        if (!c.isEmpty())
            std::memcpy(text + end, c.data(), size_t(c.size()));
        end += c.size();
        *ends++ = quint32(end) | (c.isNull() ? kNullCell : 0u);
    }
    endRow();
}

void RowTexts::append(const RowTexts& rows)
{
    if (&rows == this) { // the views read below would point into the growing buffer
        const RowTexts copy = rows;
        append(copy);
        return;
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const qsizetype n = rows.cellCount(r);
        for (qsizetype c = 0; c < n; ++c) {
            const QByteArrayView v = rows.cellUtf8(r, c);
            appendCell(v, v.isNull());
        }
        endRow();
    }
}

void RowTexts::clear()
{
    m_text.clear();
    m_cellEnd.clear();
    m_rowEnd.clear();
}

void RowTexts::squeeze()
{
    m_text.squeeze();
    m_cellEnd.squeeze();
    m_rowEnd.squeeze();
}

} // namespace kestrel
