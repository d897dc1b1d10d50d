#pragma once

// The self-updating progress line on standard error: name, percent when the size is
// known, MB/s and time left. It appears only once a file has taken about a second, so
// quick files never flicker, and it is wiped before anything else is printed, and on
// Ctrl-C, which then ends the program by SIGINT (one line per program).

#include "multifile/ReadProgress.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace orvanta::cli {

class TProgressLine final : public multifile::TReadProgress {
public:
    using TClock = std::chrono::steady_clock;

    // Enabled: whether to show anything at all (terminal or forced). Fd: where to.
    TProgressLine(bool Enabled, int Fd);
    ~TProgressLine();

    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // A new file; Size below 0 when it is not known (a pipe).
    void Begin(const std::string& Name, std::int64_t Size) override;
    // Done bytes of the current file have been read. Costs a clock read per piece,
    // which is nothing beside hashing one.
    void Advance(std::uint64_t Done) override
    {
        if (FEnabled)
            Tick(Done);
    }
    // Wipes the line if one is showing.
    void Clear() override;

private:
    void Tick(std::uint64_t Done);
    void Draw(std::uint64_t Done, TClock::time_point Now);
    int TerminalWidth() const;

    bool FEnabled;
    int FFd;
    bool FShowing = false;
    std::string FName;
    std::int64_t FSize = -1;
    TClock::time_point FStart{};
    TClock::time_point FLastDraw{};
};

} // namespace orvanta::cli
