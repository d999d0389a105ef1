#pragma once
#include <QStringList>
#include <QVariantList>

#include "comm/RecordStore.h"

namespace kestrel::vega {

// The tables both Vega+ (K edition) download formats, GTS and SSS, fill.

// DogwoodMeas columns; the enum indexes a row's values after ID and ATTR.
enum Col { SN, VA, HA, SAX, SAY, AU, SD, HD, HS, DU, NCOOR, ECOOR, ZCOOR, SS, BS, GR, PC, CODE, PH, IH, COLS, SKIP = -1 };

inline const QStringList& dogwoodColumns()
{
    static const QStringList c{"ID", "ATTR", "SN", "VA", "HA", "SAX", "SAY", "AU", "SD", "HD", "HS", "DU",
                               "NCOOR", "ECOOR", "ZCOOR", "SS", "BS", "GR", "PC", "CODE", "PH", "IH"};
    return c;
}

inline const QStringList& coorColumns()
{
    static const QStringList c{"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
    return c;
}

inline QVariantList dogwoodRow(int id, const QString& attr, const QString* c)
{
    QVariantList row;
    row.reserve(COLS + 2);
    row << id << attr;
    for (int i = 0; i < COLS; ++i)
        row << c[i];
    return row;
}

inline ParsedRows measRows(TableRows&& meas)
{
    ParsedRows out;
    out.replaces = QStringList{"DogwoodMeas"};
    out.rebuildCoorFrom = QStringLiteral("DogwoodMeas");
    out.rebuildCoorAttr = QStringLiteral("Vega_COOR");
    out.tables = {std::move(meas)};
    return out;
}

} // namespace kestrel::vega
