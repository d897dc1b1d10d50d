/*
 * Decides whether a path is a checksum list by trying the cheap test first: the name, then the
 * kind of file, then a sample of its text. The sample is parsed with the same line reader the real
 * check uses, but nothing it names is opened.
 */
#include "ListFile.h"

#include "ListCheck.h"

#include "check/BesideFile.h"
#include "check/ChecksumText.h"
#include "check/Signature.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::lists {

bool ReadsAsChecksumList(std::string_view Text)
{
    if (HasInlineSignature(Text.substr(0, Text.find('\n'))))
        return true;
    // The last line may be cut off where the sample ends.
    if (const std::size_t End = Text.rfind('\n'); End != std::string_view::npos && End + 1 < Text.size())
        Text = Text.substr(0, End + 1);
    // Local to this call, so judging a sample does not settle the column form for a later check.
    TColumnForm Form = TColumnForm::Undecided;
    std::size_t Ready = 0;
    std::size_t Other = 0;
    ForEachLine(Text, [&](std::string_view Line) {
        if (!Line.empty() && Line.back() == '\n')
            Line.remove_suffix(1);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        switch (ReadChecksumLine(Line, {}, Form).Kind) {
        case TChecksumLine::TKind::Ready: ++Ready; break;
        case TChecksumLine::TKind::Malformed: ++Other; break;
        case TChecksumLine::TKind::Skip: break;
        }
    });
    // A tie is not enough: 3 checksum lines against 2 others pass, 2 against 2 do not, nor does a
    // text with no lines to count.
    return Ready > Other;
}

bool IsChecksumListFile(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    if (!IsChecksumListName(Slash == std::string::npos ? std::string_view(Path) : std::string_view(Path).substr(Slash + 1)))
        return false;
    // Without waiting: a FIFO so named is no list, and must not hold the caller.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    struct stat Info {};
    std::string Text;
    if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode)) {
        constexpr std::size_t kSample = 64 << 10;
        Text.resize(kSample);
        std::size_t Got = 0;
        // A read may return less than was asked, so it repeats until the sample is full, the file
        // ends or an error stops it; what was read by then is still judged.
        while (Got < kSample) {
            const ssize_t Count = ::read(Fd, Text.data() + Got, kSample - Got);
            if (Count < 0 && errno == EINTR)
                continue;
            if (Count <= 0)
                break;
            Got += static_cast<std::size_t>(Count);
        }
        // Drops the unused zero bytes, which would otherwise be parsed as text.
        Text.resize(Got);
    }
    ::close(Fd);
    return ReadsAsChecksumList(Text);
}

} // namespace orvanta::lists
