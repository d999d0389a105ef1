/*
 * Reads and writes the single COMConfig row that holds the serial settings of transfers. Loading
 * starts from the ComSettings defaults and replaces a field only when its stored text reads as an
 * integer. Saving deletes and re-inserts the row inside a Transaction, and commits only when both
 * steps succeed.
 */
#include "comm/ComConfig.h"

#include "db/ProjectDatabase.h"

namespace kestrel {

ComSettings loadComSettings(ProjectDatabase& db, bool* stored)
{
    ComSettings s;
    if (stored)
        *stored = false;
    auto rs = db.OpenRecordSet(QStringLiteral("select * from COMConfig"));
    if (!rs || !rs->IsOpen() || rs->Eof())
        return s;
    // Each column is trimmed and read as an int. An empty or non-numeric value keeps the fallback:
    // " 7 " gives 7, while "x" in BaudRate keeps 3.
    auto field = [&rs](const char* name, int fallback) {
        bool ok = false;
        const int v = rs->GetCollect(QString::fromLatin1(name)).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    s.comPort = field("ComPort", s.comPort);
    s.baudRate = field("BaudRate", s.baudRate);
    s.protocol = field("Protocol", s.protocol);
    s.dataBit = field("DataBit", s.dataBit);
    s.stopBit = field("StopBit", s.stopBit);
    s.parityBit = field("ParityBit", s.parityBit);
    // True as soon as a row existed, even when every one of its fields fell back to a default.
    if (stored)
        *stored = true;
    return s;
}

bool saveComSettings(ProjectDatabase& db, const ComSettings& s)
{
    Transaction t(db);
    if (!t.active())
        return false;
    // Each early return skips commit(), so a failed delete or insert never commits.
    if (!db.ExecuteSql(QStringLiteral("delete from  COMConfig")))
        return false;
    if (!db.InsertRow(QStringLiteral("COMConfig"),
                      {QStringLiteral("ComPort"), QStringLiteral("BaudRate"), QStringLiteral("Protocol"),
                       QStringLiteral("DataBit"), QStringLiteral("StopBit"), QStringLiteral("ParityBit")},
                      {s.comPort, s.baudRate, s.protocol, s.dataBit, s.stopBit, s.parityBit}))
        return false;
    return t.commit();
}

} // namespace kestrel
