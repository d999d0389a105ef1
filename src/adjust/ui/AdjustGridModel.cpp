/*
 * Presents AdjustGrid to Qt views: data reads texts and highlight flags straight from the grid,
 * and setData writes an edit back into it. The model keeps no copy of its own, so reset must be
 * called whenever the grid changes outside setData.
 */
#include "adjust/ui/AdjustGridModel.h"

#include <QColor>

namespace kestrel {

QColor AdjustGridModel::inputColour() { return QColor(127, 255, 212); }

QVariant AdjustGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_grid.text(index.row(), index.column());
    case Qt::BackgroundRole:
        return m_grid.highlighted(index.row(), index.column()) ? inputColour() : QColor(Qt::white);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return QVariant();
    }
}

bool AdjustGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Column 0 is the sequence column: flags withholds the editable flag there and setData refuses
    // it as well, so neither the view nor a direct call changes it.
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    m_grid.setText(index.row(), index.column(), value.toString());
    // Only the edited cell is reported; a change to the grid's shape needs reset instead.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags AdjustGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant AdjustGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // QList::value gives an empty text for a section beyond the grid's headers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_grid.headers().value(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

} // namespace kestrel
