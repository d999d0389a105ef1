// seeds: exchange db
// Reading outside text: encoding detection and decoding, line-end restoration, CSV.
#include "FuzzSupport.h"
#include "base/Csv.h"
#include "base/TextCodec.h"
#include "exchange/ImportRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzzsupport::bytes(data, size);
    const QString text = kestrel::decodeFileText(in);
    const QString crlf = kestrel::wholeTextWithCrLf(in);
    const auto rows = kestrel::parseCsv(text);
    // What we write as CSV reads back as the same cells.
    for (const QStringList& row : rows) {
        const auto again = kestrel::parseCsv(kestrel::csvLine(row));
        if (again.size() != 1 || again.first() != row)
            __builtin_trap();
    }
    kestrel::gbkFixedWidth(text.left(64), 20);
    (void)crlf;
    return 0;
}
