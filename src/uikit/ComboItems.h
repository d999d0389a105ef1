#pragma once
#include <QComboBox>

namespace kestrel {

/// Gives the entries of a combo box's drop-down list the height the instrument dialogs
/// use for their lists (15 pixels at the least).
inline void setComboItemHeight(QComboBox* combo)
{
    combo->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 15px; }"));
}

} // namespace kestrel
