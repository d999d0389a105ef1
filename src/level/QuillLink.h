#pragma once
// The Quill level's conversations: the file list ("LF\r") and the download of numbered
// files ("LD n\r"), fixed at 38400 baud, 8 data bits, no parity, one stop bit.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

#include "level/LevelPort.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// Polling of the Quill conversations. The defaults are the program's; tests shorten them.
struct QuillTiming {
    int browseSettleMs = 100;  ///< wait after "LF\r"
    int browsePollMs = 10;     ///< wait between empty reads while no answer has come
    int downloadSettleMs = 50; ///< wait after "LD n\r"
    int downloadPollMs = 100;  ///< wait between reads of a file
    int idleLimit = 300;       ///< more empty reads than this before any answer: timed out
};

struct QuillOutcome {
    enum Status { Ok, PortFailed, TimedOut, Stopped, NoFiles, BadList, Empty, Lost };
    Status status = Ok;
    int fileCount = 0;  ///< browse: N
    QByteArray text;    ///< download: the "Quill_DATAn,..." lines, CR LF ended
};

/// "COM%d doesn't exist or be\nopened by another program!"
QString quillPortMessage(int port);

/// The file count of a file-list answer: the first line holding "Total", its text from
/// character 12 with the last character dropped, read as an integer. -1 when no line
/// holds "Total".
int QuillFileCount(const QByteArray& answer);

/// The record lines of one file's text: the three header lines skipped, every line with
/// at least two commas becomes "Quill_DATA<n>,point,note,back,backDist,fore,foreDist".
QByteArray QuillFileRows(const QByteArray& fileText, int fileNumber);

/// The most files a file list may report. A larger count comes from a garbled answer;
/// taken as it stands it would make the download ask for millions of files.
constexpr int kQuillMaxFiles = 9999;

/// Browse: opens the port, sends "LF\r" and reads the answer. Messages: the port
/// message, "通讯超时" (port purged and closed), "仪器中没有数据文件", and for a count
/// above kQuillMaxFiles "仪器的文件列表无法识别，请重新读取" (BadList). The port stays
/// open after a successful browse.
QuillOutcome QuillBrowse(ILevelPort& port, int portNumber, const std::atomic<bool>& stop, IMessageSink& sink,
                         const QuillTiming& timing = {});

/// Download of file `selection` (0: all files 1..fileCount). Returns the record lines;
/// does not touch the database. "通讯超时" ends the whole download (port purged and closed).
/// `progress` receives the file number being read.
QuillOutcome QuillDownload(ILevelPort& port, int portNumber, int fileCount, int selection,
                           const std::atomic<bool>& stop, IMessageSink& sink, const QuillTiming& timing = {},
                           const std::function<void(int)>& progress = {});

/// Replaces the rows of QuillMeas with the record lines, in one transaction.
bool StoreQuillRows(ProjectDatabase& db, const QByteArray& text);

} // namespace kestrel
