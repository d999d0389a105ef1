// seeds: level
// Level texts from arbitrary bytes: the Wren/Sparrow conversion, the record store's
// field rules, and the Quill file list and file texts. Every record line ends in CR LF,
// every stored row has its 26 values, every Quill row carries its file's tag.
#include "FuzzSupport.h"
#include "level/QuillLink.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzzsupport::bytes(data, size);
    const QByteArray records = kestrel::ConvertWrenText(kestrel::cleanWrenReceived(in));
    for (const QByteArray& line : records.split('\n')) {
        if (!line.isEmpty() && !line.endsWith('\r'))
            __builtin_trap();
        if (kestrel::wrenMeasValues(QString::fromLatin1(line)).size() != 26)
            __builtin_trap();
    }
    // The store's own cutting of arbitrary record text.
    for (const QByteArray& line : in.split('\n'))
        if (kestrel::wrenMeasValues(QString::fromLatin1(line)).size() != 26)
            __builtin_trap();
    kestrel::QuillFileCount(in);
    for (const QByteArray& row : kestrel::QuillFileRows(in, 3).split('\n'))
        if (!row.isEmpty() && !row.startsWith("Quill_DATA3,"))
            __builtin_trap();
    return 0;
}
