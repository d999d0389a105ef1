#pragma once

namespace kestrel {

// The control characters that the instruments' conversations speak.
constexpr char kStx = 0x02;  ///< start of a framed block
constexpr char kEtx = 0x03;  ///< end of a framed block
constexpr char kEot = 0x04;  ///< end of transmission
constexpr char kAck = 0x06;  ///< acknowledge
constexpr char kXon = 0x11;  ///< resume sending
constexpr char kXoff = 0x13; ///< pause sending

/// What a conversation needs of the line to an instrument once it is open: send
/// bytes, read what has arrived without waiting, and learn whether the device went
/// away. The serial port is one; the level conversations' ports extend it.
class IByteLine {
public:
    virtual ~IByteLine() = default;
    /// Sends the bytes; returns the count sent.
    virtual int SendData(const char* data, int count) = 0;
    /// Places at most `limit` bytes that have already arrived in `buffer` and returns
    /// their number; 0 at once when nothing is waiting.
    virtual int ReadData(char* buffer, int limit) = 0;
    /// True once the device went away while open (an unplugged adapter, a hung-up line).
    virtual bool IsLost() const = 0;
};

} // namespace kestrel
