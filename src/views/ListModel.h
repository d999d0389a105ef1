#pragma once
#include <QAbstractTableModel>

#include "db/DataKind.h"

namespace kestrel {

/// The texts of the main list: the columns of a data kind and rows of texts.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_list.rows.size()); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_list.columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const ListData& list() const { return m_list; }
    /// Replaces columns and rows at once.
    void setList(ListData list);
    /// Columns of the kind, no rows.
    void setColumns(int kind);
    void clearRows();
    void appendRows(QList<QStringList> rows);

private:
    ListData m_list;
};

} // namespace kestrel
