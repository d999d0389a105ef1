// seeds: geo
// The coordinate-transformation inputs on arbitrary bytes: the common-point file in
// plane, geographic (D.MMSS, 度分秒) and geocentric systems, the parameter file, the
// system names and the rows of a batch file in every layout, transformed.
#include "FuzzSupport.h"

#include "base/TextCodec.h"
#include "exchange/TextFileImport.h"
#include "geo/BatchTransform.h"
#include "geo/ParamEstimation.h"
#include "geo/Transformer.h"

using namespace kestrel;
using namespace kestrel::geo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t pick = data[size - 1];
    const QString text = decodeFileText(fuzzsupport::bytes(data, size - 1));
    static const char* names[] = {"BJ54:GK3:38,zone", "CGCS2000:GEO:DMS", "XIAN80:GEO:TEXT", "WGS84:XYZ"};
    CoordSystem from, to;
    parseSystem(QString::fromUtf8(names[pick % 4]), &from, nullptr);
    parseSystem(QStringLiteral("CGCS2000:GK3:38"), &to, nullptr);
    QStringList errors;
    QList<CommonPoint> points = parseCommonPoints(text, from, to, &errors);
    if (points.size() <= 6) // keeps each run short; the estimate must survive any points
        estimateParams(pick & 16 ? TransformParams::Model::Four : TransformParams::Model::Seven, from, to, points);
    TransformParams params;
    QString error;
    if (parseParams(text, &params, &error) && params.toText().isEmpty())
        __builtin_trap();
    CoordSystem named;
    parseSystem(text.left(200), &named, &error);
    QList<QStringList> rows = parseCoordinateList(text, pick % 8, (pick / 8) % 3).rows.toList().mid(0, 50);
    Transformer t;
    if (t.setup(from, to, {}, &error))
        transformCoordinateRows(t, &rows, &errors);
    return 0;
}
