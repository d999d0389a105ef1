#pragma once
// The Wren/Sparrow level's side of its conversations, as scripts for the
// pseudo-terminal instrument: on "send data" it transmits its memory (block-format
// lines) ending with EOT; when receiving it answers every line with XON (or XOFF to
// refuse more) and expects EOT at the end.
#include <string>

#include "sim/InstrumentSim.h"

namespace sim::wren {

/// Sends `memory` followed by EOT, in chunks of `chunk` bytes `pauseMs` apart. The
/// surveyor starts the level's transfer `delayMs` after the program began listening
/// (the program clears its input when it starts).
inline Script send(const std::string& memory, int delayMs = 300, size_t chunk = 157, int pauseMs = 2)
{
    Script s;
    if (delayMs > 0)
        s.pause(delayMs);
    s.send(memory + std::string(1, EOT), chunk, pauseMs);
    return s;
}

/// Receives `lines` lines, answering each with XON, then waits for EOT.
inline Script receive(int lines)
{
    Script s;
    if (lines > 0)
        s.replyLines("\r\n", std::string(1, XON), lines);
    s.expect(std::string(1, EOT));
    return s;
}

/// Receives `accepted` lines with XON, answers the next with XOFF, then waits for EOT.
inline Script receiveThenRefuse(int accepted)
{
    Script s;
    if (accepted > 0)
        s.replyLines("\r\n", std::string(1, XON), accepted);
    s.replyLines("\r\n", std::string(1, XOFF), 1);
    s.expect(std::string(1, EOT));
    return s;
}

} // namespace sim::wren
