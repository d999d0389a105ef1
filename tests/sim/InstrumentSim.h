#pragma once
// Instrument simulator: plays the instrument's side of a serial conversation over a
// pseudo-terminal. The program under test opens the slave side as its serial port
// (export its path as KESTREL_COM<n>); the simulator works the master side from a
// script of steps: wait for bytes from the host, send bytes (whole, in chunks with
// pauses, or paced at a line rate), pause.
//
// Written from the instruments' side of the conversations, on plain POSIX and the
// standard library, sharing nothing with the program's own serial code. Header only,
// so that tests, the benchmark and the kestrel-sim program all use it as it is.
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
inline constexpr char ACK = 0x06;
inline constexpr char XON = 0x11;
inline constexpr char XOFF = 0x13;

/// One step of an instrument script.
struct Step {
    enum Kind {
        Expect, ///< wait until the host has sent `data` `count` times (after what earlier Expects consumed)
        Send,   ///< send `data`: whole (chunk 0) or in chunks of `chunk` bytes with `pauseMs` between them
        Paced,  ///< send `data` at `baud` bits/s, 10 bits a character, in small slices
        Pause,  ///< do nothing for `pauseMs` (the host's bytes are still read)
        Reply,  ///< for each of the next `count` lines the host sends (ending with `data`), send `reply`
    };
    Kind kind = Send;
    std::string data;
    std::string reply;
    int count = 1;
    size_t chunk = 0;
    int pauseMs = 0;
    int baud = 0;
    int timeoutMs = 30000;
};

/// A script: the instrument's side of one conversation.
class Script {
public:
    std::vector<Step> steps;

    Script& expect(std::string bytes, int count = 1, int timeoutMs = 30000)
    {
        Step s;
        s.kind = Step::Expect;
        s.data = std::move(bytes);
        s.count = count;
        s.timeoutMs = timeoutMs;
        steps.push_back(s);
        return *this;
    }
    Script& send(std::string bytes, size_t chunk = 0, int pauseMs = 0)
    {
        Step s;
        s.kind = Step::Send;
        s.data = std::move(bytes);
        s.chunk = chunk;
        s.pauseMs = pauseMs;
        steps.push_back(s);
        return *this;
    }
    Script& paced(std::string bytes, int baud)
    {
        Step s;
        s.kind = Step::Paced;
        s.data = std::move(bytes);
        s.baud = baud;
        steps.push_back(s);
        return *this;
    }
    Script& pause(int ms)
    {
        Step s;
        s.kind = Step::Pause;
        s.pauseMs = ms;
        steps.push_back(s);
        return *this;
    }
    /// Answers each of the next `count` lines (ending with `terminator`) with `answer`.
    Script& replyLines(std::string terminator, std::string answer, int count, int timeoutMs = 30000)
    {
        Step s;
        s.kind = Step::Reply;
        s.data = std::move(terminator);
        s.reply = std::move(answer);
        s.count = count;
        s.timeoutMs = timeoutMs;
        steps.push_back(s);
        return *this;
    }

    /// Parses the text form used by the kestrel-sim program, one step a line:
    ///   expect DATA [count=N] [timeout=MS]
    ///   send DATA [chunk=N] [pause=MS]
    ///   paced DATA baud=B
    ///   pause MS
    ///   reply TERMINATOR ANSWER count=N [timeout=MS]
    /// DATA is hex:0604..., a "quoted string" with \r \n \t \\ \" \xNN escapes, or
    /// @FILE (the file's bytes). Blank lines and lines starting with # are skipped.
    static bool parse(const std::string& text, Script* out, std::string* error);
};

namespace detail {

inline bool parseData(const std::string& tok, std::string* out, std::string* error)
{
    out->clear();
    if (tok.rfind("hex:", 0) == 0) {
        const std::string h = tok.substr(4);
        if (h.size() % 2) {
            *error = "odd number of hex digits in " + tok;
            return false;
        }
        for (size_t i = 0; i < h.size(); i += 2) {
            char* end = nullptr;
            const std::string pair = h.substr(i, 2);
            const long v = std::strtol(pair.c_str(), &end, 16);
            if (*end) {
                *error = "bad hex in " + tok;
                return false;
            }
            out->push_back(char(v));
        }
        return true;
    }
    if (!tok.empty() && tok[0] == '@') {
        std::ifstream f(tok.substr(1), std::ios::binary);
        if (!f) {
            *error = "cannot read " + tok.substr(1);
            return false;
        }
        std::ostringstream ss;
        ss << f.rdbuf();
        *out = ss.str();
        return true;
    }
    if (tok.size() >= 2 && tok.front() == '"' && tok.back() == '"') {
        for (size_t i = 1; i + 1 < tok.size(); ++i) {
            char c = tok[i];
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (i + 2 >= tok.size()) {
                *error = "dangling escape in " + tok;
                return false;
            }
            c = tok[++i];
            switch (c) {
            case 'r': out->push_back('\r'); break;
            case 'n': out->push_back('\n'); break;
            case 't': out->push_back('\t'); break;
            case 'x': {
                if (i + 3 >= tok.size()) {
                    *error = "short \\x escape in " + tok;
                    return false;
                }
                out->push_back(char(std::strtol(tok.substr(i + 1, 2).c_str(), nullptr, 16)));
                i += 2;
                break;
            }
            default: out->push_back(c); break;
            }
        }
        return true;
    }
    *error = "unknown data " + tok + " (use hex:.., \"..\" or @file)";
    return false;
}

// Splits a line into tokens; a quoted token may hold blanks.
inline std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string t;
        if (line[i] == '"') {
            t.push_back(line[i++]);
            while (i < line.size()) {
                t.push_back(line[i]);
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t.push_back(line[++i]);
                } else if (line[i] == '"') {
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                t.push_back(line[i++]);
        }
        out.push_back(t);
    }
    return out;
}

inline bool option(const std::vector<std::string>& t, size_t from, const char* name, long* value)
{
    const std::string key = std::string(name) + "=";
    for (size_t i = from; i < t.size(); ++i)
        if (t[i].rfind(key, 0) == 0) {
            *value = std::strtol(t[i].c_str() + key.size(), nullptr, 10);
            return true;
        }
    return false;
}

} // namespace detail

inline bool Script::parse(const std::string& text, Script* out, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto t = detail::tokens(line);
        if (t.empty() || t[0][0] == '#')
            continue;
        std::string err;
        auto bad = [&](const std::string& why) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        long v = 0;
        if (t[0] == "pause") {
            if (t.size() < 2)
                return bad("pause needs milliseconds");
            out->pause(int(std::strtol(t[1].c_str(), nullptr, 10)));
            continue;
        }
        if (t.size() < 2)
            return bad("missing data");
        std::string data;
        if (!detail::parseData(t[1], &data, &err))
            return bad(err);
        if (t[0] == "expect") {
            long count = 1, timeout = 30000;
            detail::option(t, 2, "count", &count);
            detail::option(t, 2, "timeout", &timeout);
            out->expect(data, int(count), int(timeout));
        } else if (t[0] == "send") {
            long chunk = 0, pause = 0;
            detail::option(t, 2, "chunk", &chunk);
            detail::option(t, 2, "pause", &pause);
            out->send(data, size_t(chunk), int(pause));
        } else if (t[0] == "paced") {
            if (!detail::option(t, 2, "baud", &v) || v <= 0)
                return bad("paced needs baud=B");
            out->paced(data, int(v));
        } else if (t[0] == "reply") {
            if (t.size() < 3)
                return bad("reply needs a terminator and an answer");
            std::string answer;
            if (!detail::parseData(t[2], &answer, &err))
                return bad(err);
            long count = 1, timeout = 30000;
            detail::option(t, 3, "count", &count);
            detail::option(t, 3, "timeout", &timeout);
            out->replyLines(data, answer, int(count), int(timeout));
        } else {
            return bad("unknown step " + t[0]);
        }
    }
    return true;
}

/// The simulated instrument on a pseudo-terminal. The simulator keeps the slave
/// side open itself, so the host may open and close it any number of times
/// without the master seeing a hang-up, and bytes written before the host closes
/// are not lost.
class PtyInstrument {
public:
    PtyInstrument()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0)
            return;
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            closeAll();
            return;
        }
        char name[128] = {};
        if (::ptsname_r(m_master, name, sizeof name) != 0) {
            closeAll();
            return;
        }
        m_slavePath = name;
        m_slave = ::open(name, O_RDWR | O_NOCTTY);
        if (m_slave < 0) {
            closeAll();
            return;
        }
        // Raw from the start: no echo, no line-end translation of what is sent.
        termios tio {};
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyInstrument()
    {
        stop();
        closeAll();
    }
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    bool ok() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& slavePath() const { return m_slavePath; }
    /// Points port n of the program at this instrument (KESTREL_COM<n>).
    void exportAs(int port) const { ::setenv(("KESTREL_COM" + std::to_string(port)).c_str(), m_slavePath.c_str(), 1); }

    /// Plays the script on a thread of its own; after the last step the simulator
    /// goes on reading what the host sends until stop().
    void start(Script script)
    {
        stop();
        m_stop = false;
        m_done = false;
        m_failed = false;
        m_hostBaud = 0;
        m_thread = std::thread([this, s = std::move(script)] { run(s); });
    }
    /// Waits until every step has been played (true) or the time is up (false).
    bool waitDone(int timeoutMs) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_done.load()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done.load(); }
    /// True when a step timed out waiting for the host (see error()).
    bool failed() const { return m_failed.load(); }
    std::string error() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_error;
    }
    /// Everything the host has sent so far.
    std::string received() const
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_received;
    }
    /// Bytes the simulator has written to the host so far.
    size_t sent() const { return m_sent.load(); }
    /// The line settings the host had set when the simulator first sent something
    /// (on Linux the master side reports the slave's termios): bits per second and
    /// the c_cflag bits. 0 before the first send.
    unsigned hostBaud() const { return m_hostBaud.load(); }
    unsigned hostCflag() const { return m_hostCflag.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void closeAll()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = m_master = -1;
    }

    // Reads what the host has sent, waiting at most waitMs for the first byte.
    void pump(int waitMs)
    {
        pollfd p {m_master, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> g(m_mutex);
            m_received.append(buf, size_t(n));
        }
    }

    static unsigned baudOf(speed_t code)
    {
        switch (code) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        default: return 1;
        }
    }

    bool writeAll(const char* data, size_t len)
    {
        if (m_hostBaud.load() == 0) {
            termios tio {};
            if (::tcgetattr(m_master, &tio) == 0) {
                m_hostCflag = unsigned(tio.c_cflag);
                m_hostBaud = baudOf(::cfgetospeed(&tio));
            }
        }
        while (len > 0) {
            if (m_stop)
                return false;
            const ssize_t n = ::write(m_master, data, len);
            if (n > 0) {
                data += n;
                len -= size_t(n);
                m_sent += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            // The host has not read yet: keep reading its side meanwhile.
            pump(1);
            pollfd p {m_master, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
        return true;
    }

    void idle(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!m_stop && Clock::now() < until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pump(int(left < 5 ? (left < 1 ? 1 : left) : 5));
        }
    }

    // Counts occurrences of `what` in what the host sent after `from`, advancing `from`.
    bool consume(size_t* from, const std::string& what)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const size_t at = m_received.find(what, *from);
        if (at == std::string::npos)
            return false;
        *from = at + what.size();
        return true;
    }

    void fail(const std::string& why)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_error = why;
        m_failed = true;
    }

    void run(const Script& script)
    {
        size_t cursor = 0; // what Expect and Reply steps have consumed of the host's bytes
        for (const Step& s : script.steps) {
            if (m_stop)
                break;
            switch (s.kind) {
            case Step::Expect:
            case Step::Reply: {
                const auto until = Clock::now() + std::chrono::milliseconds(s.timeoutMs);
                int seen = 0;
                while (seen < s.count && !m_stop) {
                    if (consume(&cursor, s.data)) {
                        ++seen;
                        if (s.kind == Step::Reply && !writeAll(s.reply.data(), s.reply.size()))
                            break;
                        continue;
                    }
                    if (Clock::now() >= until) {
                        fail("timed out waiting for the host's bytes (step " + std::to_string(&s - script.steps.data()) + ")");
                        break;
                    }
                    pump(5);
                }
                break;
            }
            case Step::Send: {
                const size_t chunk = s.chunk ? s.chunk : s.data.size();
                for (size_t i = 0; i < s.data.size() && !m_stop; i += chunk) {
                    const size_t n = std::min(chunk, s.data.size() - i);
                    writeAll(s.data.data() + i, n);
                    if (s.pauseMs > 0 && i + n < s.data.size())
                        idle(s.pauseMs);
                    else
                        pump(0);
                }
                break;
            }
            case Step::Paced: {
                const double perSecond = s.baud / 10.0;
                const auto begin = Clock::now();
                size_t done = 0;
                while (done < s.data.size() && !m_stop) {
                    const double secs = std::chrono::duration<double>(Clock::now() - begin).count();
                    size_t due = size_t(secs * perSecond);
                    if (due > s.data.size())
                        due = s.data.size();
                    if (due > done) {
                        writeAll(s.data.data() + done, due - done);
                        done = due;
                    }
                    pump(0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                break;
            }
            case Step::Pause:
                idle(s.pauseMs);
                break;
            }
            if (m_failed)
                break;
        }
        m_done = true;
        while (!m_stop)
            pump(5);
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_done {false};
    std::atomic<bool> m_failed {false};
    std::atomic<size_t> m_sent {0};
    std::atomic<unsigned> m_hostBaud {0};
    std::atomic<unsigned> m_hostCflag {0};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::string m_error;
};

} // namespace sim
