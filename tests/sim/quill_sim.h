#pragma once
// The Quill level's side of its two conversations, as scripts for the pseudo-terminal
// instrument: it answers "LF\r" with its file list (a "Total" line carrying the count)
// and "LD n\r" with file n (three header lines, then one comma-separated record a line:
// record number, point, note, back reading, back distance, fore reading, fore distance).
#include <string>
#include <vector>

#include "sim/InstrumentSim.h"

namespace sim::quill {

/// The file-list answer of a level holding `files` files ("Total Files: N." ).
inline std::string fileList(int files)
{
    std::string out = "QUILL MEMORY\r\n";
    for (int i = 1; i <= files; ++i)
        out += "FILE" + std::to_string(i) + ".DAT\r\n";
    return out + "Total Files: " + std::to_string(files) + ".\r\n";
}

/// One record line of a file.
struct Row {
    std::string point, note, back, backDist, fore, foreDist;
};

/// The text of file n as the level sends it.
inline std::string fileText(int n, const std::vector<Row>& rows)
{
    std::string out = "  Quill File " + std::to_string(n) + "\r\nJob LEVEL" + std::to_string(n)
                      + "\r\nNo,Point,Note,Rb,HDb,Rf,HDf\r\n";
    int k = 0;
    for (const Row& r : rows)
        out += std::to_string(++k) + "," + r.point + "," + r.note + "," + r.back + "," + r.backDist + "," + r.fore + ","
               + r.foreDist + "  \r\n";
    return out;
}

/// Browse: waits for "LF\r" and answers with the list, `delayMs` later.
inline Script browse(const std::string& answer, int delayMs = 0)
{
    Script s;
    s.expect("LF\r");
    if (delayMs > 0)
        s.pause(delayMs);
    s.send(answer);
    return s;
}

/// Appends the download of the given files to a script: for each, waits for
/// "LD n\r" and sends the file in small chunks, as a slow line delivers it.
inline Script& download(Script& s, const std::vector<std::pair<int, std::string>>& files)
{
    for (const auto& [n, text] : files) {
        s.expect("LD " + std::to_string(n) + "\r");
        s.send(text, 16, 2);
    }
    return s;
}

} // namespace sim::quill
