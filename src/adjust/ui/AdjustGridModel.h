#pragma once
#include <QAbstractTableModel>

#include "adjust/AdjustGrid.h"

namespace kestrel {

/// The adjustment grid as a table model: cell texts, light green input cells,
/// everything centred; the sequence column is not editable.
class AdjustGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AdjustGridModel(AdjustGrid& grid, QObject* parent = nullptr) : QAbstractTableModel(parent), m_grid(grid) {}

    /// Call after the grid changed as a whole (kind, rows, a calculation).
    void reset() { beginResetModel(); endResetModel(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_grid.rowCount(); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_grid.columnCount(); }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QColor inputColour();

private:
    AdjustGrid& m_grid;
};

} // namespace kestrel
