#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Clock.h"
#include "exchange/PointExport.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// The choices of the SD-card dialog (indexes from 0, as in its lists).
struct SdCardOptions {
    int edition = 0;   ///< 0 Vega/Vega+/Lyra(M版), 1 Lyra/Lyra+(N版), 2 Vega+(K版)
    QString folder;    ///< base folder
    QString subfolder; ///< folder name (editions 0 and 1)
    int job = 0;       ///< JOB1.. JOB20 (edition 0)
    QString name;      ///< typed file name (editions 1 and 2)
    int unit = 0;      ///< edition 2
    int precision = 0; ///< edition 2
    QDateTime now;     ///< date and time of the edition 1 header
};

/// Labels of the dialog's lists.
QStringList sdCardEditionLabels();
QStringList sdCardUnitLabels();
QStringList sdCardPrecisionLabels();
QStringList sdCardJobLabels();

/// The most points a job holds.
constexpr int kSdCardMaxRecords = 3000;

/// The two files of a job, as bytes ready to write (CR LF, output encoding).
struct SdCardFiles {
    QString dataPath, indexPath;
    QByteArray data, index;
    bool capped = false; ///< more points than a job holds: only the first 3000 written
    int unencodable = 0; ///< characters written as "?"
};

/// The job name: the chosen JOB text for edition 0, else the trimmed name cut to 8 GBK
/// bytes (a double-byte character is never split).
QString sdCardJobName(const SdCardOptions& o);
/// Builds both files of the job from the points (no disk access).
SdCardFiles buildSdCardFiles(const QList<PointRecord>& points, const SdCardOptions& o);

/// The save: prepares the folders, writes both files, shows the messages of the
/// command ("Can not create a folder path!", "Open file failed!", the 3000-record
/// messages, "Success!"). True when the files were written.
bool exportSdCard(ProjectDatabase& db, const SdCardOptions& o, IMessageSink& sink);

} // namespace kestrel
