// seeds: adjust
// The adjustment grid CSV loader followed by the calculation of every kind and every
// angle mode, grade and distribution choice the first byte selects.
#include "FuzzSupport.h"
#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "base/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = kestrel::decodeFileText(fuzzsupport::bytes(data + 1, size - 1));
    for (int kind = kestrel::ADJ_CLOSED_OUTER; kind <= kestrel::ADJ_LEVEL_SPUR; ++kind) {
        kestrel::AdjustGrid grid(kind);
        if (!grid.loadCsv(text).isEmpty()) {
            // A file of another kind: take its rows cell by cell instead, so that the
            // computation still sees the bytes.
            const auto rows = text.split(QLatin1Char('\n'));
            for (int r = 0; r < rows.size() && r < 64; ++r) {
                grid.appendRow();
                const auto cells = rows.at(r).split(QLatin1Char(','));
                for (int c = 1; c < grid.columnCount() && c - 1 < cells.size(); ++c)
                    grid.setText(r, c, cells.at(c - 1));
            }
        }
        kestrel::AdjustOptions options;
        options.angleMode = data[0] & 1;
        options.grade = (data[0] >> 1) & 3;
        options.distMode = (data[0] >> 3) & 1;
        kestrel::AdjustFields fields;
        kestrel::RecordingSink sink;
        kestrel::calculateAdjustment(grid, options, fields, sink);
        // Whatever the grid held, it still reads back as the CSV it writes.
        kestrel::AdjustGrid again(kind);
        if (!again.loadCsv(grid.toCsv()).isEmpty() || again.rowCount() != grid.rowCount())
            __builtin_trap();
    }
    return 0;
}
