// seeds: cogo comm
// The batch inputs of kestrel-cli forward and cogo on arbitrary bytes: the measurement
// file of the format the first byte selects through the download parser into the
// forward computation, and the same text as a point list for the area and as angles.
// No crash, no hang, and every point computed has finite coordinates.
#include <cmath>

#include "FuzzSupport.h"
#include "base/TextCodec.h"
#include "cogo/BatchForward.h"
#include "cogo/Cogo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* formats[] = {"gts", "sss", "birch", "birch-file", "alder"};
    const QByteArray in = fuzzsupport::bytes(data + 1, size - 1);
    kestrel::cogo::ForwardOptions options;
    options.circleOriented = data[0] & 0x80;
    options.plainAngles = kestrel::cogo::AngleUnit((data[0] >> 4) % 5);
    // A known point so that backsights by name can orient.
    const QHash<QString, kestrel::cogo::KnownPoint> known{{QStringLiteral("B1"), {100, 200, 10, true}}};
    kestrel::cogo::ForwardResult r;
    if (!kestrel::cogo::forwardFromFile(QString::fromLatin1(formats[(data[0] & 0x0f) % 5]), in, known, options, &r))
        __builtin_trap();
    for (const kestrel::cogo::ForwardPoint& p : r.points)
        if (!std::isfinite(p.n) || !std::isfinite(p.e) || (p.hasZ && !std::isfinite(p.z)))
            __builtin_trap();

    const QString text = kestrel::decodeFileText(in);
    kestrel::cogo::Result result;
    QString error;
    // A computation either gives its result or says why not.
    if (kestrel::cogo::runPolygon(text, &result, &error) != error.isEmpty())
        __builtin_trap();
    for (const QString& line : text.left(4096).split(QLatin1Char('\n'))) {
        double a;
        if (kestrel::cogo::parseAngle(line, options.plainAngles, &a) && !std::isfinite(a))
            __builtin_trap();
    }
    return 0;
}
