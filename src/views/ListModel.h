#pragma once
#include <QAbstractTableModel>

#include "db/DataKind.h"

namespace kestrel {

/// The texts of the main list: the columns of a data kind and rows of texts. The model
/// owns the list's current data kind (what the list shows, what its commands act on);
/// a change is announced through kindChanged().
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_list.rows.size()); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_list.columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const ListData& list() const { return m_list; }
    int kind() const { return m_list.kind; }
    /// Makes `kind` the current kind; columns and rows stay until the next setColumns().
    void setKind(int kind);
    /// Replaces columns and rows at once.
    void setList(ListData list);
    /// Columns of the kind, no rows.
    void setColumns(int kind);
    void clearRows();
    void appendRows(RowTexts rows);

Q_SIGNALS:
    void kindChanged(int kind);

private:
    ListData m_list; // its kind is the current kind
};

} // namespace kestrel
