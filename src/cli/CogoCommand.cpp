// kestrel-cli cogo SUB [--unit U] ARGS: the coordinate calculator's computations.
// Prints one "key=value" line per result; a computation that cannot be done prints
// its message on stderr and exits 1.
#include <QFile>

#include "base/TextCodec.h"
#include "cli/CliCommand.h"
#include "cogo/Cogo.h"

using namespace kestrel;
using namespace kestrel::cli;

static int runCogo(CliContext& ctx)
{
    // --unit is the only option that takes a value and no flags are accepted, so any other option
    // fails here and the parser's error text becomes the usage message.
    if (!ctx.args.parse({"--unit"}))
        return ctx.usage(ctx.args.error());
    // Without --unit, angle operands are read in the Dms unit; a name that angleUnitByName rejects
    // is a usage error listing the five accepted names.
    cogo::AngleUnit unit = cogo::AngleUnit::Dms;
    if (ctx.args.has("--unit") && !cogo::angleUnitByName(ctx.args.value("--unit"), &unit))
        return ctx.usage(QStringLiteral("--unit is one of dms, deg, gon, rad, mil"));
    QStringList pos = ctx.args.positional();
    if (pos.isEmpty())
        return ctx.usage(QStringLiteral("cogo needs one of inverse, forward, angle, intersect, resect, area"));
    // The first positional names the computation, and takeFirst leaves only its operands in pos,
    // so the size checks below count operands alone: "inverse 0 0 3 4" leaves four.
    const QString sub = pos.takeFirst();
    cogo::Result result;
    QString error;
    bool ok = false;
    // A known sub-command with the wrong operand count falls through to the final else and gets
    // the full synopsis, just like an unknown name; inverse is the only one run without the unit.
    if (sub == QLatin1String("inverse") && pos.size() == 4) {
        ok = cogo::runInverse(pos, &result, &error);
    } else if (sub == QLatin1String("forward") && pos.size() == 4) {
        ok = cogo::runForward(pos, unit, &result, &error);
    } else if (sub == QLatin1String("angle") && pos.size() == 1) {
        ok = cogo::runAngle(pos.first(), unit, &result, &error);
    } else if (sub == QLatin1String("intersect") && pos.size() == 6) {
        ok = cogo::runIntersection(pos, unit, &result, &error);
    } else if (sub == QLatin1String("resect") && pos.size() == 9) {
        ok = cogo::runResection(pos, unit, &result, &error);
    } else if (sub == QLatin1String("area") && pos.size() == 1) {
        // For area the single operand is a file path; its bytes go through decodeFileText before
        // runPolygon parses them.
        QFile f(pos.first());
        if (!f.open(QIODevice::ReadOnly)) {
            ctx.sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
            return ExitFailed;
        }
        ok = cogo::runPolygon(decodeFileText(f.readAll()), &result, &error);
    } else {
        return ctx.usage(QStringLiteral("cogo inverse N1 E1 N2 E2 | forward N E AZ DIST | angle VALUE | "
                                        "intersect NA EA NB EB ALPHA BETA | resect NA EA NB EB NC EC DIRA DIRB DIRC | "
                                        "area FILE"));
    }
    // The cogo routine fills error when it returns false; that text is shown with the error icon
    // and no result lines are printed.
    if (!ok) {
        ctx.sink.message(error, IMessageSink::Icon::Error);
        return ExitFailed;
    }
    ctx.out(cogo::resultKeyValues(result));
    // Even after printing results the exit can be 1 if a failure message reached the sink during
    // the run.
    return ctx.status();
}

static CliRegistrar reg("cogo", "inverse|forward|angle|intersect|resect|area [--unit dms|deg|gon|rad|mil] ARGS", runCogo);
