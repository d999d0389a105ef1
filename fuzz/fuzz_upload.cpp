// seeds: comm_link
// Upload records from arbitrary stored texts: fixed widths hold whatever the names,
// codes and coordinates are, and data frames always carry 128-byte pieces.
#include "FuzzSupport.h"
#include "base/TextCodec.h"
#include "comm/UploadFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = kestrel::decodeFileText(fuzzsupport::bytes(data, size));
    QStringList f = text.split(QLatin1Char(','));
    while (f.size() < 5)
        f << QString();
    const kestrel::UploadPoint p {f[0], f[1], f[2], f[3], f[4]};
    const QByteArray coord = kestrel::gtsCoordRecord(p);
    const QByteArray code = kestrel::gtsCodeRecord(f[0], f[4]);
    if (coord.size() != 51 || code.size() != 19)
        __builtin_trap();
    for (const QByteArray& frame : kestrel::gtsDataFrames(coord + code + text.toUtf8().left(300))) {
        if (frame.size() < 1 + 128 + 1 + 3 + 3 || frame.at(0) != 0x02 || !frame.endsWith("\x03\r\n"))
            __builtin_trap();
    }
    kestrel::birchCoordLine(p);
    kestrel::alderCoordLine(p);
    kestrel::sssCoordFrame(p);
    return 0;
}
