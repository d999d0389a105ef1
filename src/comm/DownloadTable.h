#pragma once
// Every total-station download the program knows, as one table: which instrument and
// category of the download dialog means which data kind, conversation, parser, tables
// and list. The dialog, kestrel-cli download, the fuzz targets and the tests all read
// it and all run a download through downloadAndStore(). A new instrument family is one
// row here plus its parser.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

#include "comm/Conversations.h"
#include "comm/RecordStore.h"

namespace kestrel {

class CSerialPort;
class IByteLine;
class ProjectDatabase;
struct ComSettings;

/// One way to download: an instrument of the dialog's list and one of its categories.
struct DownloadRow {
    int instrument;             ///< index in downloadInstruments(); -1 for the USB download
    int category;               ///< index in downloadCategories(instrument); 0 where there are none
    QString instrumentLabel;
    QString categoryLabel;      ///< "" for an instrument without categories
    int kind;                   ///< the data kind the choice selects (the list shows it while chosen)
    Conversation conversation;
    /// Makes the rows of a received text (as the instrument sent it, cut before EOT)
    /// into `out`; nullptr for a download that is only saved raw.
    void (*parseInto)(const QByteArray& received, ParsedRows& out);
    QStringList tables;         ///< the tables a parse download replaces
    int listKind;               ///< the list shown after a parse download; -1: none

    bool parses() const { return parseInto != nullptr; }
    /// The rows of a received text, gathered.
    ParsedRows parse(const QByteArray& received) const { return gatheredRows(parseInto, received); }
};

/// The rows in the dialog's order, the USB download last.
const QList<DownloadRow>& downloadTable();

/// The row of the dialog's instrument and category (an instrument without categories
/// takes any category); nullptr when the pair selects nothing.
const DownloadRow* findDownload(int instrument, int category);
/// The row of a data kind and download category; nullptr when none.
const DownloadRow* findDownloadOfKind(int kind, int category);
/// The first row of a data kind; nullptr when none.
const DownloadRow* findDownloadOfKind(int kind);
/// The download that the USB download command starts.
const DownloadRow& usbDownload();

/// The download dialog's instrument list: "Vega+(K版)", "Vega/Vega+/Lyra(M版)",
/// "Lyra+/Lyra(N版)".
QStringList downloadInstruments();
/// The category entries of an instrument (none for instrument 1).
QStringList downloadCategories(int instrument);
/// The data kind that an instrument and category select; -1 when the pair selects nothing.
int downloadKind(int instrument, int category);
/// The list kind shown after a parse download of `kind`; -1 when no parser takes the kind.
int listKindAfterDownload(int kind);

/// The rows that the parser of kind and category makes of `received`. False when no
/// parser takes that kind and category.
bool parseDownload(int kind, int category, const QByteArray& received, ParsedRows* rows);
/// The message of a download in which the parser recognised no record.
QString noRecordsMessage();

/// Parses `received` with the row's parser and replaces the row's tables in one
/// transaction, so a failed store leaves the old rows in place. A parse that recognises
/// no record changes nothing and says so (noRecordsMessage()): an empty or foreign text
/// must not wipe the tables. False when a failure message was shown or the row has no
/// parser; `records` (when given) receives the number of records stored.
bool storeDownload(ProjectDatabase& db, const DownloadRow& row, const QByteArray& received, IMessageSink& sink,
                   int* records = nullptr);
/// The same for the row of a data kind and download category.
bool storeDownload(ProjectDatabase& db, int kind, int category, const QByteArray& received, IMessageSink& sink);

/// How a download ended: the transfer, and for a parse download whether its rows replaced
/// the tables without an error.
struct DownloadOutcome {
    TransferResult transfer;
    bool stored = false;
    int records = 0; ///< the records a stored parse download wrote
};

/// A whole download of one row with the stored settings: opens the port, runs the row's
/// conversation and ends the port's use (see runDownload); then, when `store` is given
/// and the row parses, stores the received text there (messages go to `sink`). A raw
/// download passes no database.
DownloadOutcome downloadAndStore(CSerialPort& port, const ComSettings& settings, const DownloadRow& row,
                                 ProjectDatabase* store, IMessageSink& sink, const std::atomic<bool>& stop,
                                 const ProgressFn& progress = {});
/// The same on a line that is already open, with the conversation's pacing given.
DownloadOutcome downloadAndStore(IByteLine& line, const DownloadRow& row, const ConversationParams& params,
                                 bool ackProtocol, ProjectDatabase* store, IMessageSink& sink,
                                 const std::atomic<bool>& stop, const ProgressFn& progress = {});

} // namespace kestrel
