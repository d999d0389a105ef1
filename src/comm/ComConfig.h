#pragma once

namespace kestrel {

class ProjectDatabase;

/// The serial settings of total-station transfers: the one row of COMConfig.
/// Values are the stored ones: port number 1-6, then indexes into the dialog's
/// lists (baud 0-7 of 1200 ... 115200; protocol 0 None / 1 ACK/NAK; data bits
/// 0 = 8 bits, 1 = 7 bits; stop bits 0 one, 1 one and a half, 2 two; parity 0 none,
/// 1 odd, 2 even). The defaults are the dialog's: COM1, 9600, None, 8, 1, none.
struct ComSettings {
    int comPort = 1;
    int baudRate = 3;
    int protocol = 0;
    int dataBit = 0;
    int stopBit = 0;
    int parityBit = 0;

    bool operator==(const ComSettings&) const = default;
};

/// The row a transfer uses. A table without a row gives the defaults (and
/// *stored = false), so a transfer started before the first save opens COM1 at 9600.
ComSettings loadComSettings(ProjectDatabase& db, bool* stored = nullptr);

/// Replaces the row: "delete from  COMConfig" and one insert, in one transaction.
/// False (with the database's message shown) when it could not be written; the
/// old row is then kept.
bool saveComSettings(ProjectDatabase& db, const ComSettings& s);

} // namespace kestrel
