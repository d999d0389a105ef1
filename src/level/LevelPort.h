#pragma once
// What the level conversations need of a serial port: the byte line plus opening,
// closing and clearing it. The program's serial port implements it; the conversations
// are functions of such a port, their parameters and a stop flag.
#include <QString>
#include <atomic>

#include "comm/ByteLine.h"

namespace kestrel {

class ILevelPort : public IByteLine {
public:
    /// Opens port n (1 = COM1) with the line settings; true when open (an open port
    /// keeps the settings it was opened with).
    virtual bool Open(int port, unsigned baud, int byteSize, int parity, int stopBits) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    /// Clears both directions (after a failure or a cancel).
    virtual void Purge() = 0;
    /// Waits until every byte written has left, then clears the input only: the end of
    /// a completed send, whose last bytes must reach the instrument.
    virtual void DrainAndPurgeInput() = 0;
};

} // namespace kestrel
