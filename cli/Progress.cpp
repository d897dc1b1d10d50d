#include "Progress.h"

#include "Names.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvanta::cli {

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(1000);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

void WriteAll(int Fd, const std::string& Text)
{
    std::size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Put = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            return; // progress is a courtesy: a broken terminal is not an error
        Done += static_cast<std::size_t>(Put);
    }
}

std::string FormatDuration(double Seconds)
{
    const auto Total = static_cast<long long>(Seconds + 0.5);
    char Text[32];
    if (Total >= 3600)
        std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", Total / 3600, Total / 60 % 60, Total % 60);
    else
        std::snprintf(Text, sizeof Text, "%lld:%02lld", Total / 60, Total % 60);
    return Text;
}

// What the interrupt handler needs: lock-free, so reading them there is safe.
std::atomic<bool> gLineShowing{false};
std::atomic<int> gLineFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Ctrl-C: a half-drawn line would stay on the terminal under the shell's prompt, so it is
// wiped first. Then the program dies by the signal itself, not by an exit status: a
// shell running a loop stops the loop only for a command that the interrupt killed.
// The signal is blocked while its handler runs, so the raised one is delivered, with
// the default action now, as the handler returns.
extern "C" void ClearAndDie(int Signal)
{
    if (gLineShowing.load()) {
        static constexpr char kClear[] = "\r\x1b[K";
        [[maybe_unused]] const ssize_t Ignored = ::write(gLineFd.load(), kClear, sizeof kClear - 1);
    }
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    ::sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    ::raise(Signal);
}

} // namespace

TProgressLine::TProgressLine(bool Enabled, int Fd) : FEnabled(Enabled), FFd(Fd)
{
    gLineFd.store(Fd);
    // An interrupt the starting shell told us to ignore (a background job) stays ignored.
    struct sigaction Before {};
    if (::sigaction(SIGINT, nullptr, &Before) != 0 || Before.sa_handler == SIG_IGN)
        return;
    struct sigaction Action {};
    Action.sa_handler = ClearAndDie;
    ::sigemptyset(&Action.sa_mask);
    ::sigaction(SIGINT, &Action, nullptr);
}

TProgressLine::~TProgressLine()
{
    Clear();
}

void TProgressLine::Begin(const std::string& Name, std::int64_t Size)
{
    Clear();
    FName = Name;
    FSize = Size;
    FStart = TClock::now();
    FLastDraw = FStart;
}

void TProgressLine::Tick(std::uint64_t Done)
{
    const TClock::time_point Now = TClock::now();
    if (Now - FStart < kShowAfter || (FShowing && Now - FLastDraw < kRedrawEvery))
        return;
    Draw(Done, Now);
}

void TProgressLine::Draw(std::uint64_t Done, TClock::time_point Now)
{
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    const double Rate = Seconds > 0 ? static_cast<double>(Done) / Seconds : 0.0;
    char Figures[96];
    if (FSize > 0) {
        const auto Size = static_cast<std::uint64_t>(FSize);
        const double Left = Rate > 0 ? static_cast<double>(Size - std::min(Done, Size)) / Rate : 0.0;
        std::snprintf(Figures, sizeof Figures, "  %3d%%  %.1f MB/s  ETA %s",
            static_cast<int>(100.0 * static_cast<double>(std::min(Done, Size)) / static_cast<double>(Size)), Rate / 1e6,
            FormatDuration(Left).c_str());
    } else {
        std::snprintf(Figures, sizeof Figures, "  %.1f MB  %.1f MB/s", static_cast<double>(Done) / 1e6, Rate / 1e6);
    }

    // One terminal row: a line that wraps could no longer be redrawn in place, so a long
    // name gives way, keeping its end, which tells files apart best.
    // Quoted as in messages, so control characters in a name cannot steer the terminal.
    std::string Name = QuoteName(FName);
    const std::size_t Width = static_cast<std::size_t>(TerminalWidth());
    const std::size_t Room = Width > std::char_traits<char>::length(Figures) + 1
        ? Width - std::char_traits<char>::length(Figures) - 1
        : 0;
    if (Name.size() > Room) {
        std::size_t From = Name.size() - (Room > 3 ? Room - 3 : 0);
        while (From < Name.size() && (static_cast<unsigned char>(Name[From]) & 0xC0) == 0x80)
            ++From; // never start inside a UTF-8 sequence
        Name = Room > 3 ? std::string("...").append(Name, From) : std::string();
    }

    gLineShowing.store(true);
    WriteAll(FFd, std::string("\r").append(Name).append(Figures).append("\x1b[K"));
    FShowing = true;
    FLastDraw = Now;
}

void TProgressLine::Clear()
{
    if (!FShowing)
        return;
    WriteAll(FFd, "\r\x1b[K");
    gLineShowing.store(false);
    FShowing = false;
}

int TProgressLine::TerminalWidth() const
{
    winsize Size{};
    if (::ioctl(FFd, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0)
        return Size.ws_col;
    return 80;
}

} // namespace orvanta::cli
