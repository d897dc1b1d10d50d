#pragma once

// Lines of a list (of names to read, of checksums to check) read with read() rather than
// stdio, so that the reader knows whether a line is at hand without waiting: before a
// read that would wait, the front end writes out every line it has finished, and a
// program that feeds the list and waits for each answer gets it.

#include <cstdint>
#include <functional>
#include <string>

namespace orvanta::multifile {

class TLineReader {
public:
    // Reads Fd, which stays open; lines end at Delimiter.
    TLineReader(int Fd, char Delimiter) : FFd(Fd), FDelimiter(Delimiter) {}

    // The next line, its delimiter included when it has one; false at the end or on a
    // read error (Failed()).
    bool Next(std::string& Line);
    bool Failed() const { return FFailed; }
    // Called before a read that would wait for more of the list.
    void WhenWaiting(std::function<void()> Wait) { FWait = std::move(Wait); }

private:
    int FFd;
    char FDelimiter;
    bool FEnded = false;  // read() said 0
    bool FFailed = false; // read() failed
    std::string FBuffer;  // read, not yet given out from FStart on
    std::size_t FStart = 0;
    std::function<void()> FWait;
};

} // namespace orvanta::multifile
