/*
 * Opens a numbered serial port as an exclusive, raw, non-blocking tty line at one of eight fixed
 * speeds, and moves bytes over it. SendData, ReadData and BytesWaiting do nothing until Open has
 * succeeded; Close drops the exclusive mode and closes the descriptor, which also releases the
 * lock, and the destructor calls it. Each written byte waits up to a second for room on the line.
 * Reads return at once with whatever is waiting and set m_bLost when the read fails or a poll
 * reports a hang-up. The index helpers turn list positions into baud, parity and data bits.
 */
#include "comm/SerialPort.h"

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kestrel {

namespace {

struct SpeedEntry {
    unsigned baud;
    speed_t code;
};

// Shared by speedCode and speedBaud: a baud not listed here makes Open fail, and a speed code not
// listed reads back in lineState as baud 0.
constexpr SpeedEntry kSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool speedCode(unsigned baud, speed_t* code)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.baud == baud) {
            *code = e.code;
            return true;
        }
    return false;
}

unsigned speedBaud(speed_t code)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.code == code)
            return e.baud;
    return 0;
}

} // namespace

CSerialPort::~CSerialPort()
{
    Close();
}

QString CSerialPort::devicePath(int port)
{
    // A KESTREL_COMn environment variable names the device outright; otherwise port 1 maps to
    // /dev/ttyUSB0 when it exists, else to /dev/ttyS0.
    const QByteArray env = qgetenv(QStringLiteral("KESTREL_COM%1").arg(port).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString usb = QStringLiteral("/dev/ttyUSB%1").arg(port - 1);
    if (QFileInfo::exists(usb))
        return usb;
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

int CSerialPort::Open(int port, unsigned baud, unsigned char byteSize, unsigned char parity, unsigned char stopBits)
{
    // An open port returns 1 at once, keeping its old settings; the new baud and framing are
    // ignored.
    if (m_bOpened)
        return 1;
    if (port < 1)
        return 0;
    speed_t speed;
    if (!speedCode(baud, &speed))
        return 0;

    const QByteArray path = devicePath(port).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    auto fail = [fd]() {
        ::close(fd);
        return 0;
    };
    // No sharing: a second opener (this program or another that locks its ports)
    // is refused, and TIOCEXCL keeps further opens of the tty away.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail();
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0)
        return fail();
    ::ioctl(fd, TIOCEXCL);

    ::cfmakeraw(&tio);
    // The size, parity, stop-bit and hardware flow bits are cleared first so that only the
    // requested ones stay set; any byteSize other than 7 gives 8 data bits.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= (byteSize == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    // Parity code 1 is odd, 2 is even, and any other value is none, the same codes lineState
    // reports.
    if (parity == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (parity == 2)
        tio.c_cflag |= PARENB;
    // Codes 1 and 2 both give two stop bits; any other value gives one.
    if (stopBits == 1 || stopBits == 2)
        tio.c_cflag |= CSTOPB;
    // XON and XOFF are data for the upload conversations, never flow control here.
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once: the waiting bytes, or 0 when there are none.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return fail();
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        return fail();
    }
    // tcsetattr succeeds when any one setting was taken: read the speed back.
    termios back {};
    if (::tcgetattr(fd, &back) != 0 || ::cfgetospeed(&back) != speed) {
        ::ioctl(fd, TIOCNXCL);
        return fail();
    }
    m_fd = fd;
    m_bOpened = true;
    m_bLost = false;
    return 1;
}

int CSerialPort::Close()
{
    if (!m_bOpened || m_fd < 0)
        return 1;
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_bOpened = false;
    return 1;
}

int CSerialPort::WriteCommByte(unsigned char b)
{
    if (m_fd < 0)
        return 1;
    // The one-second limit covers every retry for this byte. The method returns 1 on every path,
    // so callers cannot tell whether the byte went out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    for (;;) {
        const ssize_t n = ::write(m_fd, &b, 1);
        if (n == 1)
            return 1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return 1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 1;
        pollfd p {m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left.count()));
        // A poll that times out or fails ends the attempt; an interrupted poll tries the write
        // again.
        if (r == 0 || (r < 0 && errno != EINTR))
            return 1;
    }
}

int CSerialPort::SendData(const char* data, int count)
{
    if (!m_bOpened || m_fd < 0 || count < 1)
        return 0;
    for (int i = 0; i < count; ++i)
        WriteCommByte(static_cast<unsigned char>(data[i]));
    // The full count is returned whatever WriteCommByte managed to send.
    return count;
}

int CSerialPort::ReadData(char* buffer, int limit)
{
    if (!m_bOpened || m_fd < 0 || limit < 1)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size_t(limit));
        if (n > 0)
            return int(n);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing waiting reads as 0 bytes (raw mode without a minimum) or EAGAIN. A
        // hang-up also reads as 0 bytes, so ask the line whether it is still there;
        // any other error means the device is gone (an unplugged adapter).
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_bLost = true;
        } else {
            pollfd p{m_fd, POLLIN, 0};
            // A zero timeout only checks the line's state and never waits.
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                m_bLost = true;
        }
        return 0;
    }
}

int CSerialPort::Purge()
{
    if (m_fd < 0)
        return 0;
    if (::tcflush(m_fd, TCIFLUSH) != 0)
        return 0;
    return ::tcflush(m_fd, TCOFLUSH) == 0 ? 1 : 0;
}

int CSerialPort::FinishSend()
{
    if (m_fd < 0)
        return 0;
    int r;
    do {
        r = ::tcdrain(m_fd);
    } while (r != 0 && errno == EINTR);
    // Waits until all output has left the port, retrying after signals, then discards any input
    // received meanwhile.
    return ::tcflush(m_fd, TCIFLUSH) == 0 ? 1 : 0;
}

CSerialPort::LineState CSerialPort::lineState() const
{
    LineState s;
    termios tio {};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
        return s;
    s.baud = speedBaud(::cfgetospeed(&tio));
    // A size other than 7 or 8 bits reads as 0.
    s.dataBits = (tio.c_cflag & CSIZE) == CS7 ? 7 : (tio.c_cflag & CSIZE) == CS8 ? 8 : 0;
    s.parity = !(tio.c_cflag & PARENB) ? 0 : (tio.c_cflag & PARODD) ? 1 : 2;
    s.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

unsigned CSerialPort::BaudRateFromIndex(int index)
{
    static const unsigned rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // An index outside 0 to 7 gives 9600.
    return index >= 0 && index < 8 ? rates[index] : 9600;
}

unsigned char CSerialPort::ParityFromIndex(int index)
{
    return index >= 0 && index <= 2 ? static_cast<unsigned char>(index) : 0;
}

unsigned char CSerialPort::DataBitsFromIndex(int index)
{
    return index == 1 ? 7 : 8;
}

int CSerialPort::BytesWaiting() const
{
    int n = 0;
    // FIONREAD gives the number of bytes in the input queue; a closed port or a failed call counts
    // as 0.
    if (!m_bOpened || ::ioctl(m_fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

} // namespace kestrel
