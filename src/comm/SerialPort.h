#pragma once
#include <QString>

#include "comm/ByteLine.h"

namespace kestrel {

/// The one serial port through which the program talks to every instrument.
/// A polling interface on termios: open with explicit line settings, send bytes,
/// read whatever has arrived (never waiting), purge, close. Conversations build
/// their handshakes, idle counters and end markers on top of it.
///
/// Port n names a device: the environment variable KESTREL_COM<n> when set, else
/// /dev/ttyUSB<n-1> when it exists, else /dev/ttyS<n-1>.
///
/// Setting codes are those of the stored settings: byte size 7 or 8; parity 0 none,
/// 1 odd, 2 even; stop bits 0 one, 1 one and a half, 2 two. termios knows only one
/// or two stop bits (CSTOPB): one and a half is sent as two, which a receiver that
/// expects one and a half accepts (it samples only the first stop bit). Linux uses
/// 1.5 stop bits by itself only with 5 data bits, which the program never asks for.
class CSerialPort : public IByteLine {
public:
    CSerialPort() = default;
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    /// 1 when the port is open (or already was: the settings given are then ignored),
    /// 0 when the device is missing, busy, or refuses the settings.
    int Open(int port, unsigned baud, unsigned char byteSize, unsigned char parity, unsigned char stopBits);
    /// Always 1; harmless on a closed port.
    int Close();
    /// Sends the bytes one at a time, each with a bounded wait (1 s) for room in the
    /// output queue; returns count, or 0 when closed or count < 1. Write failures are
    /// not reported (the instrument answers, or the conversation times out).
    int SendData(const char* data, int count) override;
    /// Places at most `limit` bytes that have already arrived in `buffer` and returns
    /// their number; 0 at once when nothing is waiting or the port is closed.
    int ReadData(char* buffer, int limit) override;
    /// Sends one byte with a wait of at most 1 s for room; always 1.
    int WriteCommByte(unsigned char b);
    /// Clears the input and then the output; nonzero on success. Used after a failed
    /// or cancelled conversation: bytes not yet sent are dropped.
    int Purge();
    /// Ends a completed conversation: waits until what was written has left the port,
    /// then clears only the input, so that a final EOT or closing frame still reaches
    /// the instrument. Nonzero on success.
    int FinishSend();

    bool IsOpen() const { return m_bOpened; }
    /// Bytes that have arrived and wait to be read (0 when closed).
    int BytesWaiting() const;
    /// True once the device went away while open (an unplugged adapter, a hung-up
    /// line): reads then fail at once instead of bringing nothing.
    bool IsLost() const override { return m_bLost; }
    /// The line settings as the driver reports them after Open (for tests and the
    /// settings dialog): baud rate, data bits, parity code, stop bits (1 or 2).
    struct LineState {
        unsigned baud = 0;
        int dataBits = 0;
        int parity = 0;
        int stopBits = 0;
    };
    LineState lineState() const;

    static unsigned BaudRateFromIndex(int index);
    static unsigned char ParityFromIndex(int index);
    static unsigned char DataBitsFromIndex(int index);

    /// The device that port n opens, following the naming rule above.
    static QString devicePath(int port);

private:
    int m_fd = -1;
    bool m_bOpened = false;
    bool m_bLost = false;
};

} // namespace kestrel
