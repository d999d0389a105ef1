/*
 * Presents one ListData as a flat table of texts, with headers and alignment taken from its
 * columns. The current kind lives in m_list.kind and is changed only by setKind, which emits
 * kindChanged only on a real change. Whole replacements reset the model, and appending to existing
 * rows uses an insert so views keep their state.
 */
#include "views/ListModel.h"

namespace kestrel {

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.rows.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_list.rows.cell(index.row(), index.column());
    // The column's horizontal alignment is combined with vertical centring.
    if (role == Qt::TextAlignmentRole && index.column() < m_list.columns.size())
        return int(m_list.columns.at(index.column()).align | Qt::AlignVCenter);
    return QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list.columns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_list.columns.at(section).header;
    if (role == Qt::TextAlignmentRole)
        return int(m_list.columns.at(section).align | Qt::AlignVCenter);
    return QVariant();
}

void ListModel::setKind(int kind)
{
    if (m_list.kind == kind)
        return;
    m_list.kind = kind;
    Q_EMIT kindChanged(kind);
}

void ListModel::setList(ListData list)
{
    const int kind = list.kind;
    // The old kind is kept through the reset so that setKind sees the difference and emits. With
    // current kind 3 and a list of kind 5, setKind(5) emits kindChanged(5); assigning 5 directly
    // would make it a no-op.
    list.kind = m_list.kind;
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    setKind(kind);
}

void ListModel::setColumns(int kind)
{
    beginResetModel();
    m_list.columns = listColumns(kind);
    m_list.rows.clear();
    endResetModel();
    setKind(kind);
}

void ListModel::clearRows()
{
    // An already empty list skips the reset and the view refresh it causes.
    if (m_list.rows.isEmpty())
        return;
    beginResetModel();
    m_list.rows.clear();
    endResetModel();
}

void ListModel::appendRows(RowTexts rows)
{
    if (rows.isEmpty())
        return;
    if (m_list.rows.isEmpty()) {
        beginResetModel();
        m_list.rows = std::move(rows);
        endResetModel();
        return;
    }
    // With 10 rows and 3 new ones, rows 10 to 12 are announced as inserted.
    beginInsertRows(QModelIndex(), int(m_list.rows.size()), int(m_list.rows.size() + rows.size() - 1));
    m_list.rows.append(rows);
    endInsertRows();
}

} // namespace kestrel
