/*
 * Cuts a file descriptor's bytes into lines, reading a chunk only when the buffer holds no
 * complete line.
 */
#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace orvanta::multifile {

bool TLineReader::Next(std::string& Line)
{
    constexpr std::size_t kChunk = 64 << 10;
    for (;;) {
        const std::size_t At = FBuffer.find(FDelimiter, FStart);
        // After the end, leftover bytes form a last line without its delimiter: "a\nb" gives
        // "a\n", then "b".
        if (At != std::string::npos || (FEnded && FStart < FBuffer.size())) {
            const std::size_t End = At != std::string::npos ? At + 1 : FBuffer.size();
            Line.assign(FBuffer, FStart, End - FStart);
            FStart = End;
            return true;
        }
        if (FEnded)
            return false;
        FBuffer.erase(0, FStart);
        FStart = 0;
        pollfd Ready{FFd, POLLIN, 0};
        // A zero timeout only asks: 0 means read would block now, while end of file or an error
        // goes straight to read.
        if (FWait && ::poll(&Ready, 1, 0) == 0)
            FWait();
        const std::size_t Old = FBuffer.size();
        FBuffer.resize(Old + kChunk);
        ssize_t Got = -1;
        do
            Got = ::read(FFd, FBuffer.data() + Old, kChunk);
        while (Got < 0 && errno == EINTR);
        FBuffer.resize(Old + static_cast<std::size_t>(std::max<ssize_t>(Got, 0)));
        // A failed read also ends the input, so bytes buffered before it are still handed out.
        FEnded = Got <= 0;
        FFailed = Got < 0;
    }
}

} // namespace orvanta::multifile
