// BLAKE3 against b3sum, the one other implementation at hand: no library here has it,
// so files of a few hundred random lengths are written and b3sum reads them all in one
// run. Every code path this processor runs is held against its digests in this
// process, the messages fed in random splits; CTest runs it again with
// ORVANTA_CPU=portable and avx2 for the choice each setting makes.

#include "engine/DigestText.h"
#include "engine/Hashblake3.h"
#include "platform/HexText.h"
#include "tests/EngineTestSupport.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// b3sum's output for Names, run in Dir without a shell; empty when it could not run.
std::string B3sum(const std::string& Dir, const std::vector<std::string>& Names)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {};
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::dup2(Pipe[1], STDOUT_FILENO);
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        std::vector<char*> Argv{const_cast<char*>("b3sum"), const_cast<char*>("--")};
        for (const std::string& Name : Names)
            Argv.push_back(const_cast<char*>(Name.c_str()));
        Argv.push_back(nullptr);
        if (::chdir(Dir.c_str()) == 0)
            ::execvp("b3sum", Argv.data());
        ::_exit(127);
    }
    ::close(Pipe[1]);
    std::string Out;
    char Buffer[65536];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Out.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Out : std::string{};
}

TEST(Blake3AgainstB3sum, EveryPathOnRandomLengthsAndSplits)
{
    if (::access("/usr/bin/b3sum", X_OK) != 0)
        GTEST_SKIP() << "b3sum is not installed (package b3sum)";
    std::mt19937_64 Random(0xB3B3B3);
    const TTempDir Dir;
    std::vector<std::string> Names, Messages;
    // Short ones, then up to 200 chunks, then a few past 256 chunks: one subtree of the
    // widest size and more.
    for (int I = 0; I < 300; ++I) {
        const std::size_t Limit = I < 100 ? 4 * 1024 : I < 280 ? 200 * 1024 : 700 * 1024;
        std::string Message(Random() % (Limit + 1), '\0');
        for (char& C : Message)
            C = static_cast<char>(Random());
        Names.push_back(std::to_string(I) + ".bin");
        Dir.Write(Names.back(), Message);
        Messages.push_back(std::move(Message));
    }
    const std::string Listing = B3sum(Dir.Path(""), Names);
    ASSERT_FALSE(Listing.empty()) << "b3sum did not run";
    std::map<std::string, std::string> Theirs;
    std::istringstream Lines(Listing);
    for (std::string Line; std::getline(Lines, Line);)
        if (Line.size() > 66)
            Theirs[Line.substr(66)] = Line.substr(0, 64);
    ASSERT_EQ(Theirs.size(), Names.size());

    for (const blake3::TPath& Path : TBlake3Traits::Paths()) {
        for (std::size_t I = 0; I < Names.size(); ++I) {
            const std::string& M = Messages[I];
            std::vector<std::size_t> Cuts;
            for (std::size_t N = Random() % 5; N > 0 && !M.empty(); --N)
                Cuts.push_back(static_cast<std::size_t>(Random() % (M.size() + 1)));
            std::sort(Cuts.begin(), Cuts.end());
            THash_blake3 E;
            E.Init();
            TEngineProbe::SetBlake3Path(E, Path);
            std::size_t At = 0;
            for (const std::size_t Cut : Cuts) {
                E.Update(M.data() + At, static_cast<std::uint32_t>(Cut - At));
                At = Cut;
            }
            E.Update(M.data() + At, static_cast<std::uint32_t>(M.size() - At));
            ASSERT_EQ(FinishToHex(E, THexCase::Lower), Theirs[Names[I]])
                << Path.Name << ", " << M.size() << " bytes in " << Cuts.size() + 1 << " pieces";
        }
    }
}

} // namespace
} // namespace orvanta
