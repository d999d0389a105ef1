/*
 * Writes transformation parameters as key=value text and reads them back. toText writes the
 * optional from and to names, then the model and that model's own keys. parseParams accepts those
 * keys in any order and skips blank and # lines. It fails at the first bad line, naming its
 * number. The four-parameter shifts and rotation share the dx, dy and rz fields under the names
 * dn, de and rotation.
 */
#include "geo/TransformParams.h"

#include <QStringList>
#include <cmath>

namespace kestrel::geo {

namespace {
// Fifteen significant digits, switching to exponent form only for very large or small values.
QString num(double v) { return QString::number(v, 'g', 15); }
}

QString TransformParams::toText() const
{
    // The title starts with #, so parseParams skips it.
    QString t = QStringLiteral("# Kestrel 坐标转换参数\n");
    if (!from.isEmpty())
        t += QStringLiteral("from=") + from + QLatin1Char('\n');
    if (!to.isEmpty())
        t += QStringLiteral("to=") + to + QLatin1Char('\n');
    switch (model) {
    case Model::None:
        // A None model writes no parameter lines.
        t += QStringLiteral("model=0\n");
        break;
    case Model::Seven:
        t += QStringLiteral("model=7\nconvention=%1\n")
                 .arg(convention == Convention::PositionVector ? QStringLiteral("position_vector")
                                                               : QStringLiteral("coordinate_frame"));
        t += QStringLiteral("dx=%1\ndy=%2\ndz=%3\nrx=%4\nry=%5\nrz=%6\nppm=%7\n")
                 .arg(num(dx), num(dy), num(dz), num(rx), num(ry), num(rz), num(ppm));
        break;
    case Model::Four:
        t += QStringLiteral("model=4\ndn=%1\nde=%2\nrotation=%3\nppm=%4\n").arg(num(dx), num(dy), num(rz), num(ppm));
        break;
    }
    return t;
}

bool parseParams(const QString& text, TransformParams* out, QString* error)
{
    TransformParams p;
    bool haveModel = false;
    int lineNo = 0;
    // lineNo is captured by reference, so the message names the line being read.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("参数文件第%1行：%2").arg(lineNo).arg(why);
        return false;
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq 0 means an empty name; a negative eq means no '='.
        if (eq <= 0)
            return fail(QStringLiteral("应为“名称=值”"));
        // Names are case-insensitive; values, such as the convention, are not.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("from")) { p.from = value; continue; }
        if (key == QLatin1String("to")) { p.to = value; continue; }
        if (key == QLatin1String("convention")) {
            if (value == QLatin1String("coordinate_frame")) p.convention = TransformParams::Convention::CoordinateFrame;
            else if (value == QLatin1String("position_vector")) p.convention = TransformParams::Convention::PositionVector;
            else return fail(QStringLiteral("旋转约定“%1”无效").arg(value));
            continue;
        }
        // Every key except from, to and convention needs a finite number, so "model=x" fails here
        // as not a number.
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("“%1”不是数字").arg(value));
        if (key == QLatin1String("model")) {
            // The model must be written exactly: "7.0" is a number but matches none of these.
            if (value == QLatin1String("7")) p.model = TransformParams::Model::Seven;
            else if (value == QLatin1String("4")) p.model = TransformParams::Model::Four;
            else if (value == QLatin1String("0")) p.model = TransformParams::Model::None;
            else return fail(QStringLiteral("模型应为7或4"));
            haveModel = true;
        } else if (key == QLatin1String("dx") || key == QLatin1String("dn")) p.dx = v;
        else if (key == QLatin1String("dy") || key == QLatin1String("de")) p.dy = v;
        else if (key == QLatin1String("dz")) p.dz = v;
        else if (key == QLatin1String("rx")) p.rx = v;
        else if (key == QLatin1String("ry")) p.ry = v;
        else if (key == QLatin1String("rz") || key == QLatin1String("rotation")) p.rz = v;
        else if (key == QLatin1String("ppm")) p.ppm = v;
        else return fail(QStringLiteral("未知的参数名“%1”").arg(key));
    }
    if (!haveModel) {
        lineNo = 0;
        if (error)
            *error = QStringLiteral("参数文件缺少 model=7 或 model=4");
        return false;
    }
    *out = p;
    return true;
}

} // namespace kestrel::geo
