#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "comm/Conversations.h"
#include "comm/UploadFrames.h"

namespace kestrel {

class CSerialPort;
class ProjectDatabase;
class IMessageSink;
struct ComSettings;

/// The upload dialog's lists: instrument types and the categories of each.
QStringList uploadTypes();
QStringList uploadCategories(int type);
/// The upload kind of a type (KIND_UPLOAD_ELM, KIND_UPLOAD_BIRCH, KIND_UPLOAD_ALDER).
int uploadKind(int type);
/// The list kind the main list shows while a category is chosen: KIND_CODE for type 0
/// category 1, KIND_ALDER_ALIGNMENT for type 2 category 1, else KIND_COORD.
int uploadListKind(int type, int category);

/// What one upload sends, in order. Each unit is followed by a pause or by the
/// wait for the instrument's XON/XOFF answer (type 2).
struct UploadUnit {
    QByteArray bytes;
    int pauseMs = 0;
    bool awaitXon = false;
    int rowsAfter = -1; ///< rows sent once this unit is out (-1: not a progress step)
};

struct UploadPlan {
    bool ackFirst = false;       ///< wait for the instrument's ACK, answer ACK (type 0, protocol 1)
    QList<UploadUnit> units;
    bool xoffCheckAtEnd = false; ///< type 1: read the instrument's answer before the end
    QByteArray ending;           ///< EOT, or the closing frame for the framed kinds
    int rows = 0;
};

/// Builds the plan of a type and category from the rows (pure; for tests and the worker).
/// `points` for coordinate categories, `codes` (SN, CODE) for GTS codes, `alignment`
/// (LINETYPE, STARTDIST, CIRCUS, NCOOR, ECOOR) for the type 2 alignment.
UploadPlan buildUploadPlan(int type, int category, int protocol, const QList<UploadPoint>& points,
                           const QList<QStringList>& codes, const QList<QStringList>& alignment);

/// Reads the rows that a type and category send and builds the plan. Alignment rows
/// go by increasing STARTDIST taken as a number. False when a table could not be read
/// (the database's message was shown).
bool loadUploadPlan(ProjectDatabase& db, int type, int category, int protocol, UploadPlan* plan);

/// Called with rows sent so far and the total, from the upload's thread.
using UploadProgressFn = std::function<void(int sent, int total)>;

/// A whole upload with the stored settings: opens the port (a missing device gives
/// the COM message), sends the plan, and ends: after success what was sent is
/// drained and only the input cleared, so the final EOT or closing frame arrives;
/// after a timeout both directions are cleared. `stop` (cancel) sends EOT, waits
/// 20 ms, clears and closes; the result is then Stopped. Ok carries "上传完成!".
TransferResult runUpload(CSerialPort& port, const ComSettings& settings, const UploadPlan& plan,
                         const std::atomic<bool>& stop, const UploadProgressFn& progress = {});

} // namespace kestrel
