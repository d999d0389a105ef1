#pragma once
#include <QStringList>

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

inline void addDogwoodRow(TableRows& t, int id, QStringView attr, const QString* c)
{
    t.addInt(id);
    t.addText(attr);
    for (int i = 0; i < COLS; ++i)
        t.addText(c[i]);
    t.endRow();
}

// The DogwoodMeas table of a measurement parse, CoorEdit rebuilt from its points.
inline TableRows& measTable(ParsedRows& out)
{
    out.replaces = QStringList{"DogwoodMeas"};
    out.rebuildCoorFrom = QStringLiteral("DogwoodMeas");
    out.rebuildCoorAttr = QStringLiteral("Vega_COOR");
    return out.table(QStringLiteral("DogwoodMeas"), dogwoodColumns());
}

} // namespace kestrel::vega
