/*
 * Fixed lists behind the download dialog: the instrument labels, the category labels of each
 * instrument, and the data kind each instrument and category pair selects.
 */
#include "comm/DownloadChoice.h"

#include "db/DataKind.h"

namespace kestrel {

QStringList downloadInstruments()
{
    return {QStringLiteral("Vega+(K版)"), QStringLiteral("Vega/Vega+/Lyra(M版)"), QStringLiteral("Lyra+/Lyra(N版)")};
}

QStringList downloadCategories(int instrument)
{
    // Only instruments 0 and 2 have categories. Instrument 1, and any other index, yields an empty
    // list.
    switch (instrument) {
    case 0:
        return {QStringLiteral("GTS格式__测量数据"), QStringLiteral("GTS格式__坐标数据"), QStringLiteral("GTS格式__编码数据"),
                QStringLiteral("SSS格式__测量数据"), QStringLiteral("SSS格式__坐标数据")};
    case 2:
        return {QStringLiteral("测量数据"), QStringLiteral("坐标数据"), QStringLiteral("道路放样"), QStringLiteral("横断面测量"),
                QStringLiteral("平面定线元素")};
    default:
        return {};
    }
}

int downloadKind(int instrument, int category)
{
    // The category is ignored here, so (1, -1) and (1, 9) both give KIND_BIRCH_MEAS. For
    // instrument 0, (0, 3) gives KIND_VEGA_MEAS, the same kind as (0, 0).
    if (instrument == 1)
        return KIND_BIRCH_MEAS;
    if (instrument == 0) {
        static const int kinds[] = {KIND_VEGA_MEAS, KIND_VEGA_COORD, KIND_VEGA_CODE, KIND_VEGA_MEAS, KIND_VEGA_COORD};
        return category >= 0 && category < 5 ? kinds[category] : -1;
    }
    if (instrument == 2) {
        static const int kinds[] = {KIND_ALDER_MEAS, KIND_COORD, KIND_ALDER_ROADSTAKE, KIND_ALDER_BREAKER,
                                    KIND_ALDER_ALIGNMENT};
        return category >= 0 && category < 5 ? kinds[category] : -1;
    }
    return -1;
}

} // namespace kestrel
