// Adjustment grids for the tests, written as the rows a surveyor types: each row names
// its station and only the cells it fills, by what they hold, e.g.
//     GridBuilder(ADJ_CLOSED).row("P").side("100").xy("1000", "1000").row("S1").angle("90")
// The columns are found by their headers, so a row reads the same in every kind.
#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "adjust/AdjustGrid.h"

namespace kestrel {

class GridBuilder {
public:
    explicit GridBuilder(int kind) : m_grid(kind), m_headers(adjustColumns(kind)) {}

    /// A new row with its station (or point) name.
    GridBuilder& row(const QString& name)
    {
        m_grid.appendRow();
        m_grid.setText(m_grid.rowCount() - 1, 1, name);
        return *this;
    }
    // Traverse cells.
    GridBuilder& angle(const QString& text) { return set(u"观测角度", text); }
    GridBuilder& side(const QString& text) { return set(u"边长", text); }
    GridBuilder& xy(const QString& x, const QString& y) { return set(u"X坐标", x).set(u"Y坐标", y); }
    // Leveling cells.
    GridBuilder& distance(const QString& text) { return set(u"距离", text); }
    GridBuilder& setups(const QString& text) { return set(u"测站数", text); }
    GridBuilder& rise(const QString& text) { return set(u"实测高差", text); }
    GridBuilder& height(const QString& text) { return set(u"高程", text); }

    operator AdjustGrid() const { return m_grid; }

private:
    /// Sets the cell of the last row under the header that starts with `header`.
    GridBuilder& set(QStringView header, const QString& text)
    {
        int column = -1;
        for (int c = 0; c < m_headers.size() && column < 0; ++c)
            if (m_headers.at(c).startsWith(header))
                column = c;
        if (column < 0 || m_grid.rowCount() == 0)
            qFatal("GridBuilder: no row yet, or no column \"%s\" in kind %d", qPrintable(header.toString()), m_grid.kind());
        m_grid.setText(m_grid.rowCount() - 1, column, text);
        return *this;
    }

    AdjustGrid m_grid;
    QStringList m_headers;
};

} // namespace kestrel
