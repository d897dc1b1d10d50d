#pragma once

// The progress of the one file being read on the thread that owns the display: a front
// end shows it as it likes (a line on a terminal, a bar in a window), or not at all.

#include <cstdint>
#include <string>

namespace orvanta::multifile {

class TReadProgress {
public:
    // A new file; Size below 0 when it is not known (a pipe).
    virtual void Begin(const std::string& Name, std::int64_t Size) = 0;
    // Done bytes of the current file have been read. Called once per piece, so it must
    // cost little beside hashing one.
    virtual void Advance(std::uint64_t Done) = 0;
    // The file is over: whatever shows it goes.
    virtual void Clear() = 0;

protected:
    ~TReadProgress() = default;
};

} // namespace orvanta::multifile
