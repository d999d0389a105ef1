#pragma once
#include <QStringList>

namespace kestrel {

/// The download dialog's instrument list: "Vega+(K版)", "Vega/Vega+/Lyra(M版)",
/// "Lyra+/Lyra(N版)".
QStringList downloadInstruments();
/// The category entries of an instrument (none for instrument 1).
QStringList downloadCategories(int instrument);
/// The data kind that an instrument and category select: instrument 0 gives
/// KIND_VEGA_MEAS (categories 0 and 3), KIND_VEGA_COORD (1 and 4), KIND_VEGA_CODE (2);
/// instrument 1 KIND_BIRCH_MEAS; instrument 2 KIND_ALDER_MEAS, KIND_COORD,
/// KIND_ALDER_ROADSTAKE, KIND_ALDER_BREAKER, KIND_ALDER_ALIGNMENT. -1 when the pair
/// selects nothing.
int downloadKind(int instrument, int category);

} // namespace kestrel
