#pragma once
#include <QString>
#include <vector>

#include "adjust/AdjustGrid.h"
#include "base/Messages.h"

namespace kestrel {

/// The selections of the form that a calculation reads.
struct AdjustOptions {
    int angleMode = 0;  ///< 0 left angles (左角), 1 right angles (右角)
    int grade = 0;      ///< index in the kind family's grade list
    int distMode = 0;   ///< leveling distribution: 0 by distance (距离), 1 by stations (测站数)
};

/// The result fields under the grid and the texts and values the form keeps for
/// the report. A run writes only the ones its kind writes; the others keep their
/// previous content, as in the form.
struct AdjustFields {
    QString fb, fx, fy, f, K, L, fr, fh;
    QString sumAngle;     ///< observed-angle sum (D.MMSS), kinds 0 and 1
    QString sumAdjAngle;  ///< corrected-angle sum (D.MMSS), kinds 0 and 1
    QString routeLength;  ///< route length text ("%.5f")
    double levelL = 0;    ///< leveling route length (m)
    double levelN = 0;    ///< leveling total of stations
    /// The verdict of the last calculation: a misclosure over its limit (the form
    /// marks the field red). Reset by every run that gets past the cell check.
    bool fbOverLimit = false;  ///< |fb| > fr ("角度闭合差超限!")
    bool KOverLimit = false;   ///< 1/K above the grade's relative closure limit
    bool fhOverLimit = false;  ///< |fh| > fr ("高差闭合差超限!")
    void clearResults()
    {
        fb.clear(); fx.clear(); fy.clear(); f.clear(); K.clear(); L.clear(); fr.clear(); fh.clear();
        fbOverLimit = KOverLimit = fhOverLimit = false;
    }
};

/// How a calculation ended.
enum class AdjustOutcome {
    Completed,  ///< the final step ran ("平差计算完成!")
    Stopped     ///< a stop condition ended it; no tolerance, no completion message
};

/// Runs "计算" on the grid for its kind: computes in place on the cell texts,
/// writes the result fields and reports every message through the sink in the
/// order the form shows them. An input cell that holds text which is not a number
/// stops it before anything is written ("第3行 观测角度 不是有效的数值").
AdjustOutcome calculateAdjustment(AdjustGrid& grid, const AdjustOptions& options, AdjustFields& fields, IMessageSink& sink);

/// The limit of the relative closure 1/K of a traverse grade (三等 55000 ... 三级
/// 5000): K below it is over the limit. 0 for an index out of range.
long long relativeClosureLimit(int grade);

/// Angle corrections in whole seconds for a misclosure fb over the given angles:
/// v = -(fb / m) truncated, and the r = |fb mod m| largest angles (all angles equal
/// to one of them) get one second more against fb's sign.
std::vector<int> angleCorrections(const std::vector<double>& angles, long long fb);

/// Leveling distribution of fh_mm over the leg weights: the truncated shares
/// -(w/W)*fh_mm, then the remaining whole millimetres to the heaviest legs.
/// W = 0 gives all zero corrections.
std::vector<long long> levelCorrections(const std::vector<double>& weights, double fhMm);

/// The integer part of a quantity that is whole in exact arithmetic, with
/// floating-point noise removed first (9.9999999998 is 10).
long long wholePart(double x);

} // namespace kestrel
