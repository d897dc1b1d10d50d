#include "Console.h"

#include "Names.h"
#include "Options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvanta::cli {

void Print(std::string_view Text)
{
    std::fwrite(Text.data(), 1, Text.size(), stdout);
}

void Complain(const std::string& Text)
{
    std::fflush(stdout);
    const std::string Line = std::string(kProgramName) + ": " + Text + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
}

void ComplainAboutFile(const std::string& Name, const std::string& Reason)
{
    Complain(QuoteName(Name) + ": " + Reason);
}

void ComplainAboutFile(const std::string& Name, int Error)
{
    ComplainAboutFile(Name, std::strerror(Error));
}

bool FinishOutput()
{
    errno = 0;
    const bool Failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!Failed)
        return true;
    const int Error = errno;
    Complain(Error != 0 ? std::string("write error: ") + std::strerror(Error) : "write error");
    return false;
}

} // namespace orvanta::cli
