/*
 * Paints every command icon at run time. defFor() maps a command id to a glyph, a tile colour and
 * an optional text label. commandIcon() paints a rounded tile at four pixel sizes, each drawn on a
 * 64-unit design grid scaled down to that size. paintGlyph() sets a white round-capped pen and
 * tries each group painter in turn until one claims the glyph. Finished icons are kept per id in a
 * function-local static hash, so each icon is painted once per run; nothing around that hash takes
 * a lock.
 */
#include "uikit/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/CommandRegistry.h"

namespace kestrel {

namespace {

// Each value is handled by exactly one of the paint*Glyph functions below; a value that none of
// them handled would get only its tile.
enum class Glyph { App, Folder, DocArrow, DocLabel, Crosshair, Tag, Road, Gear, ArrowUp, ArrowDown, Axes, Calculator,
                   Grid, Move, ZoomIn, ZoomOut, Restore, Table, Exit, Staff, Book, Network, Help, Info };

// Only the DocLabel glyph reads label, and the label's length picks its font size there.
struct IconDef {
    Glyph glyph;
    QColor tile;
    const char* label = nullptr;
};

// The tile colours, one for each group of commands; defFor() decides which command belongs to
// which group.
const QColor kFile(0x2b, 0x6c, 0xb0), kEdit(0x2f, 0x85, 0x5a), kComm(0xc0, 0x56, 0x21), kTools(0x6b, 0x46, 0xc1),
    kPlot(0x2c, 0x7a, 0x7b), kExit(0xc5, 0x30, 0x30), kLevel(0xb7, 0x79, 0x1f), kHelp(0x4a, 0x55, 0x68);

// Several ids share one definition, such as both exit commands or both level instruments. Any id
// the switch does not list falls to the App glyph on its own tile colour, and that is how the
// program's icon is produced.
IconDef defFor(int id)
{
    switch (id) {
    case cmd::Open: return {Glyph::Folder, kFile};
    case cmd::ExportText: return {Glyph::DocArrow, kFile};
    case cmd::ExportCorvid: return {Glyph::DocLabel, kFile, "CRV"};
    case cmd::ExportCass: return {Glyph::DocLabel, kFile, "CASS"};
    case cmd::ExportDxf: return {Glyph::DocLabel, kFile, "DXF"};
    case cmd::ExportSdCard: return {Glyph::DocLabel, kFile, "SD"};
    case cmd::ListExport: return {Glyph::Table, kFile};
    case cmd::CoordEdit: case cmd::JuniperCoord: return {Glyph::Crosshair, kEdit};
    case cmd::CodeEdit: return {Glyph::Tag, kEdit};
    case cmd::AlderAlignment: case cmd::JuniperHCurve: case cmd::JuniperVCurve: case cmd::JuniperXsect: return {Glyph::Road, kEdit};
    case cmd::ComConfig: return {Glyph::Gear, kComm};
    case cmd::Upload: case cmd::UsbUploadCoord: case cmd::UsbUploadCode: return {Glyph::ArrowUp, kComm};
    case cmd::Download: case cmd::UsbDownload: return {Glyph::ArrowDown, kComm};
    case cmd::Transit: return {Glyph::Axes, kTools};
    case cmd::Calcpad: return {Glyph::Calculator, kTools};
    case cmd::Postproc: return {Glyph::Grid, kTools};
    case cmd::Pan: return {Glyph::Move, kPlot};
    case cmd::ZoomIn: return {Glyph::ZoomIn, kPlot};
    case cmd::ZoomOut: return {Glyph::ZoomOut, kPlot};
    case cmd::Restore: return {Glyph::Restore, kPlot};
    case cmd::ExitWindow: case cmd::ExitApp: return {Glyph::Exit, kExit};
    case cmd::QuillLevel: case cmd::WrenLevel: return {Glyph::Staff, kLevel};
    case cmd::FieldBook: return {Glyph::Book, kLevel};
    case cmd::AdjustForm: case cmd::AdjustReport: return {Glyph::Network, kTools};
    case cmd::Help: return {Glyph::Help, kHelp};
    case cmd::About: return {Glyph::Info, kHelp};
    default: return {Glyph::App, QColor(0x1a, 0x36, 0x5d)};
    }
}

// Draws the shaft and a 10-unit arrow head at `to`. The reversed line l points back toward `from`,
// and its two copies turned by +35 and −35 degrees form the barbs, so the head comes out symmetric
// in any direction.
void drawArrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QLineF l(to, from);
    QLineF a = l; a.setLength(10); a.setAngle(l.angle() + 35);
    QLineF b = l; b.setLength(10); b.setAngle(l.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

// A page outline whose top-right corner is cut off, plus two lines for the fold. Both document
// glyphs share it, so their pages line up.
void drawDocument(QPainter& p)
{
    QPainterPath doc;
    doc.moveTo(18, 10); doc.lineTo(38, 10); doc.lineTo(48, 20); doc.lineTo(48, 54); doc.lineTo(18, 54); doc.closeSubpath();
    p.drawPath(doc);
    p.drawLine(QPointF(38, 10), QPointF(38, 20));
    p.drawLine(QPointF(38, 20), QPointF(48, 20));
}

// A lens of radius 13 centred at (28, 28) with a handle toward the bottom right. The zoom glyphs
// add their plus or minus at the lens centre.
void drawMagnifier(QPainter& p)
{
    p.drawEllipse(QPointF(28, 28), 13, 13);
    p.drawLine(QPointF(38, 38), QPointF(52, 52));
}

// One function per group of glyphs; each draws the glyphs of its group and returns
// false for any other.

/// The program, files and documents.
bool paintFileGlyph(QPainter& p, const IconDef& d)
{
    switch (d.glyph) {
    case Glyph::App:
        // A survey instrument on its tripod.
        p.drawRect(QRectF(24, 10, 16, 14));
        p.drawLine(QPointF(32, 24), QPointF(18, 54));
        p.drawLine(QPointF(32, 24), QPointF(46, 54));
        p.drawLine(QPointF(32, 24), QPointF(32, 54));
        return true;
    case Glyph::Folder: {
        QPainterPath f;
        f.moveTo(10, 48); f.lineTo(10, 16); f.lineTo(24, 16); f.lineTo(29, 22); f.lineTo(52, 22); f.lineTo(52, 48);
        f.closeSubpath();
        p.drawPath(f);
        p.drawLine(QPointF(10, 30), QPointF(52, 30));
        return true;
    }
    case Glyph::DocArrow:
        drawDocument(p);
        drawArrow(p, QPointF(26, 40), QPointF(58, 40));
        return true;
    case Glyph::DocLabel: {
        drawDocument(p);
        QFont f = p.font();
        f.setBold(true);
        // Labels longer than three characters, such as "CASS", get a 9-pixel font instead of 12 so
        // they fit inside the 34-unit-wide text box on the page.
        f.setPixelSize(qstrlen(d.label) > 3 ? 9 : 12);
        p.setFont(f);
        p.drawText(QRectF(16, 28, 34, 22), Qt::AlignCenter, QString::fromLatin1(d.label));
        return true;
    }
    case Glyph::Book:
        p.drawRect(QRectF(14, 10, 36, 44));
        p.drawLine(QPointF(22, 10), QPointF(22, 54));
        p.drawLine(QPointF(28, 22), QPointF(44, 22));
        p.drawLine(QPointF(28, 30), QPointF(44, 30));
        return true;
    default:
        return false;
    }
}

/// The editors: coordinates, codes and alignments.
bool paintEditGlyph(QPainter& p, const IconDef& d)
{
    switch (d.glyph) {
    case Glyph::Crosshair:
        p.drawEllipse(QPointF(32, 32), 16, 16);
        p.drawLine(QPointF(32, 8), QPointF(32, 24));
        p.drawLine(QPointF(32, 40), QPointF(32, 56));
        p.drawLine(QPointF(8, 32), QPointF(24, 32));
        p.drawLine(QPointF(40, 32), QPointF(56, 32));
        return true;
    case Glyph::Tag: {
        QPainterPath t;
        t.moveTo(12, 14); t.lineTo(34, 14); t.lineTo(52, 32); t.lineTo(34, 50); t.lineTo(12, 50); t.closeSubpath();
        p.drawPath(t);
        p.drawEllipse(QPointF(22, 24), 3, 3);
        return true;
    }
    case Glyph::Road: {
        QPainterPath r;
        r.moveTo(10, 54); r.cubicTo(20, 20, 44, 44, 54, 10);
        p.drawPath(r);
        // The dashed rail copies the current pen, so it keeps the white colour and round caps at a
        // thinner width. The changed pen stays on the painter, and nothing else is drawn into the
        // pixmap after the glyph.
        QPen dash = p.pen(); dash.setWidthF(2.5); dash.setStyle(Qt::DashLine);
        p.setPen(dash);
        QPainterPath c; c.moveTo(18, 56); c.cubicTo(28, 26, 50, 50, 58, 18);
        p.drawPath(c);
        return true;
    }
    default:
        return false;
    }
}

/// Communication and leaving: settings, up- and download, exit.
bool paintTransferGlyph(QPainter& p, const IconDef& d)
{
    switch (d.glyph) {
    case Glyph::Gear:
        p.drawEllipse(QPointF(32, 32), 12, 12);
        // There are eight teeth, one every 45 degrees. Each tooth is the outer 40 percent of a
        // 22-unit spoke, so it runs from radius 13.2 to 22, just outside the 12-unit hub.
        for (int i = 0; i < 8; ++i) {
            QLineF l(QPointF(32, 32), QPointF(32, 10));
            l.setAngle(i * 45.0);
            QLineF tooth(l.pointAt(0.6), l.pointAt(1.0));
            p.drawLine(tooth);
        }
        return true;
    case Glyph::ArrowUp:
        drawArrow(p, QPointF(32, 46), QPointF(32, 12));
        p.drawLine(QPointF(14, 54), QPointF(50, 54));
        return true;
    case Glyph::ArrowDown:
        drawArrow(p, QPointF(32, 10), QPointF(32, 44));
        p.drawLine(QPointF(14, 54), QPointF(50, 54));
        return true;
    case Glyph::Exit:
        p.drawLine(QPointF(26, 12), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(12, 52));
        p.drawLine(QPointF(12, 52), QPointF(26, 52));
        drawArrow(p, QPointF(24, 32), QPointF(54, 32));
        return true;
    default:
        return false;
    }
}

/// The tools: axes, calculator, tables, levelling staff and the adjustment network.
bool paintToolGlyph(QPainter& p, const IconDef& d)
{
    switch (d.glyph) {
    case Glyph::Axes:
        drawArrow(p, QPointF(14, 50), QPointF(14, 12));
        drawArrow(p, QPointF(14, 50), QPointF(52, 50));
        drawArrow(p, QPointF(20, 44), QPointF(46, 20));
        return true;
    case Glyph::Calculator:
        p.drawRoundedRect(QRectF(16, 8, 32, 48), 4, 4);
        p.drawLine(QPointF(22, 20), QPointF(42, 20));
        // The keys form a 3 × 3 grid with 9-unit columns and 8-unit rows. With the 4.5-unit
        // round-capped pen, each point shows as a round dot.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(23 + c * 9, 32 + r * 8));
        return true;
    case Glyph::Grid:
    case Glyph::Table:
        p.drawRect(QRectF(10, 14, 44, 36));
        p.drawLine(QPointF(10, 26), QPointF(54, 26));
        p.drawLine(QPointF(10, 38), QPointF(54, 38));
        p.drawLine(QPointF(26, 14), QPointF(26, 50));
        // Grid and Table share the frame, the two row lines and the first column line; only Grid
        // gets the second column line.
        if (d.glyph == Glyph::Grid) p.drawLine(QPointF(40, 14), QPointF(40, 50));
        return true;
    case Glyph::Staff:
        p.drawRect(QRectF(26, 6, 12, 52));
        // Ticks sit at y = 12, 20, …, 52, and only on the left half of the staff.
        for (int y = 12; y < 56; y += 8)
            p.drawLine(QPointF(26, y), QPointF(32, y));
        return true;
    case Glyph::Network:
        p.drawLine(QPointF(12, 50), QPointF(32, 12));
        p.drawLine(QPointF(32, 12), QPointF(52, 46));
        p.drawLine(QPointF(52, 46), QPointF(12, 50));
        // The white brush fills the node circles, so they cover the line ends where the sides
        // meet.
        p.setBrush(Qt::white);
        for (QPointF pt : {QPointF(12, 50), QPointF(32, 12), QPointF(52, 46)})
            p.drawEllipse(pt, 4, 4);
        return true;
    default:
        return false;
    }
}

/// The plot's view: pan, zoom and restore.
bool paintViewGlyph(QPainter& p, const IconDef& d)
{
    switch (d.glyph) {
    case Glyph::Move:
        drawArrow(p, QPointF(32, 32), QPointF(32, 8));
        drawArrow(p, QPointF(32, 32), QPointF(32, 56));
        drawArrow(p, QPointF(32, 32), QPointF(8, 32));
        drawArrow(p, QPointF(32, 32), QPointF(56, 32));
        return true;
    case Glyph::ZoomIn:
        drawMagnifier(p);
        p.drawLine(QPointF(22, 28), QPointF(34, 28));
        p.drawLine(QPointF(28, 22), QPointF(28, 34));
        return true;
    case Glyph::ZoomOut:
        drawMagnifier(p);
        p.drawLine(QPointF(22, 28), QPointF(34, 28));
        return true;
    case Glyph::Restore:
        // Qt measures these angles in sixteenths of a degree. The arc starts at 60 degrees and
        // runs 280 degrees counter-clockwise, which leaves an 80-degree gap on the right. The
        // short arrow sits near the arc's starting end.
        p.drawArc(QRectF(14, 14, 36, 36), 60 * 16, 280 * 16);
        drawArrow(p, QPointF(40, 12), QPointF(44, 20));
        return true;
    default:
        return false;
    }
}

/// Help and about: a large "?" or "i".
bool paintHelpGlyph(QPainter& p, const IconDef& d)
{
    if (d.glyph != Glyph::Help && d.glyph != Glyph::Info)
        return false;
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(38);
    p.setFont(f);
    // A 38-pixel bold character, centred on the whole 64-unit tile.
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, d.glyph == Glyph::Help ? QStringLiteral("?") : QStringLiteral("i"));
    return true;
}

void paintGlyph(QPainter& p, const IconDef& d)
{
    // The pen and brush are set afresh for every glyph, so a group painter may change the font,
    // pen or brush without affecting later icons.
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The || chain short-circuits: the first painter that returns true ends it, so each glyph is
    // drawn once. The overall result is discarded.
    paintFileGlyph(p, d) || paintEditGlyph(p, d) || paintTransferGlyph(p, d) || paintToolGlyph(p, d)
        || paintViewGlyph(p, d) || paintHelpGlyph(p, d);
}

} // namespace

QIcon commandIcon(int id)
{
    // An id seen before returns the cached icon without painting anything.
    static QHash<int, QIcon> cache;
    auto it = cache.constFind(id);
    if (it != cache.constEnd())
        return it.value();
    const IconDef d = defFor(id);
    QIcon icon;
    // Each size is painted separately, and QIcon chooses among these four pixmaps by the size it
    // is asked for.
    for (int size : {24, 30, 48, 64}) {
        QPixmap pm(size, size);
        // The transparent fill keeps the corners outside the rounded tile see-through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // All drawing below uses the 64 × 64 design grid. For example, at 24 pixels the scale is
        // 0.375, so the 60-unit tile becomes 22.5 pixels wide.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(d.tile);
        // The tile has a 2-unit margin and a 12-unit corner radius, and is filled with the group
        // colour without an outline.
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        paintGlyph(p, d);
        // The painter is ended before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    cache.insert(id, icon);
    return icon;
}

} // namespace kestrel
