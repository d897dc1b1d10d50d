// The window's job against files that are not what their size says, that change while
// they are read, that fail at the system call, and that another process is writing.
// Faults come from the read shim (shim/read_shim.c) preloaded into the job's own process.

#include "EngineTestSupport.h"
#include "TempDir.h"

#include "app/FileDigestJob.h"
#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvanta {
namespace {

constexpr int kMd5Row = 1;

TFileDigestResult JobMd5(const std::string& Name)
{
    const TAlgorithmChoice* Row = AlgorithmChoiceAt(kMd5Row);
    return ComputeFileDigestText(*Row->EngineClass, Row->DigestBytes, Name, nullptr);
}

std::string Md5Hex(const std::string& Content)
{
    return DigestHex(ClassOf<THash_md5>(), Content);
}

// The job on Name in a process of its own with the shim preloaded and Settings
// (NAME=VALUE) added to its environment: "Ok HEX", "OpenFailed" or "ReadFailed".
std::string JobUnderShim(const std::string& Name, const std::vector<std::string>& Settings)
{
    std::vector<std::string> Env;
    std::string Asan = "ASAN_OPTIONS=";
    for (char** E = environ; *E != nullptr; ++E) {
        const std::string Entry = *E;
        if (Entry.starts_with("ASAN_OPTIONS="))
            Asan = Entry + ":";
        else if (!Entry.starts_with("LD_PRELOAD=") && !Entry.starts_with("ORVANTA_SHIM_"))
            Env.push_back(Entry);
    }
    // A sanitizer build wants its runtime first among the loaded libraries; the shim,
    // built without one, only has to come before the C library.
    Env.push_back(Asan + "verify_asan_link_order=0");
    Env.push_back("LD_PRELOAD=" ORVANTA_READ_SHIM);
    Env.insert(Env.end(), Settings.begin(), Settings.end());
    std::vector<char*> EnvP;
    for (std::string& Entry : Env)
        EnvP.push_back(Entry.data());
    EnvP.push_back(nullptr);

    std::string Program = ORVANTA_JOB_DIGEST, Row = std::to_string(kMd5Row), File = Name;
    char* Argv[] = {Program.data(), Row.data(), File.data(), nullptr};
    int Out[2];
    if (::pipe2(Out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    pid_t Child = -1;
    const int Spawned = ::posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv, EnvP.data());
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Out[1]);
    std::string Output;
    char Buffer[256];
    for (ssize_t Got; Spawned == 0 && (Got = ::read(Out[0], Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Out[0]);
    int Status = -1;
    if (Spawned != 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return "helper failed: " + Output;
    if (!Output.empty() && Output.back() == '\n')
        Output.pop_back();
    return Output;
}

std::string Md5sumOf(const std::string& Name)
{
    std::string Output;
    if (std::FILE* Pipe = ::popen(("md5sum " + Name + " 2>/dev/null").c_str(), "r")) {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr)
            Output += Buffer;
        ::pclose(Pipe);
    }
    std::string Hex = Output.substr(0, Output.find(' '));
    for (char& C : Hex)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Hex;
}

TEST(FileReadFaults, PseudoFilesGiveWhatTheyDeliverNotWhatTheyAnnounce)
{
    // /proc announces 0 bytes, /sys a whole page; both deliver something else.
    for (const std::string Name : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(Name);
        const std::string Expected = Md5sumOf(Name);
        if (Expected.size() != 32) {
            std::printf("skipped %s: not here, or no md5sum\n", Name.c_str());
            continue;
        }
        const TFileDigestResult R = JobMd5(Name);
        EXPECT_EQ(R.Status, TFileDigestStatus::Ok);
        EXPECT_EQ(R.DigestText, Expected);
    }
}

TEST(FileReadFaults, ReadErrorsAndChangesGiveNoDigest)
{
    TTempDir Dir;
    // Several of the job's 8192-byte reads and a rest.
    const std::string Content = PatternBytes(3 * 8192 + 100);
    const std::string Size = std::to_string(Content.size());
    struct Case {
        const char* What;
        std::vector<std::string> Settings;
        bool Digested;
    };
    const Case Cases[] = {
        {"no fault: the shim alone changes nothing", {}, true},
        {"one byte per read", {"ORVANTA_SHIM_ONE_BYTE=1"}, true},
        {"no lease granted, nothing changes", {"ORVANTA_SHIM_NO_LEASE=1"}, true},
        {"EIO at the first byte", {"ORVANTA_SHIM_EIO_AT=0"}, false},
        {"EIO mid-file", {"ORVANTA_SHIM_EIO_AT=10000"}, false},
        {"EIO at the last byte", {"ORVANTA_SHIM_EIO_AT=" + std::to_string(Content.size() - 1)}, false},
        {"EIO where the end would be", {"ORVANTA_SHIM_EIO_AT=" + Size}, false},
        {"grows while read, lease broken", {"ORVANTA_SHIM_HOOK_AT=8192", "ORVANTA_SHIM_HOOK=grow"}, false},
        {"shrinks while read, lease broken", {"ORVANTA_SHIM_HOOK_AT=8192", "ORVANTA_SHIM_HOOK=shrink"}, false},
        {"grows while read, no lease",
            {"ORVANTA_SHIM_HOOK_AT=8192", "ORVANTA_SHIM_HOOK=grow", "ORVANTA_SHIM_NO_LEASE=1"}, false},
        {"shrinks while read, no lease",
            {"ORVANTA_SHIM_HOOK_AT=8192", "ORVANTA_SHIM_HOOK=shrink", "ORVANTA_SHIM_NO_LEASE=1"}, false},
        {"rewritten in place while read, no lease",
            {"ORVANTA_SHIM_HOOK_AT=8192", "ORVANTA_SHIM_HOOK=retime", "ORVANTA_SHIM_NO_LEASE=1"}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::string Name = Dir.Write("marked-file", Content);
        std::vector<std::string> Settings = C.Settings;
        Settings.push_back("ORVANTA_SHIM_MARK=marked-file");
        EXPECT_EQ(JobUnderShim(Name, Settings), C.Digested ? "Ok " + Md5Hex(Content) : "ReadFailed");
    }
}

TEST(FileReadFaults, AFileOpenForWritingElsewhereIsNotOpened)
{
    TTempDir Dir;
    const std::string Name = Dir.Write("written", "abc");
    if (!ReadLeaseGranted(Name))
        GTEST_SKIP() << "no read lease here: a writer cannot be seen, only its changes";
    {
        TFileHolder Writer(Name, TFileHolder::THold::OpenForWriting);
        const TFileDigestResult R = JobMd5(Name);
        EXPECT_EQ(R.Status, TFileDigestStatus::OpenFailed);
        EXPECT_EQ(R.DigestText, "");
    }
    EXPECT_EQ(JobMd5(Name).DigestText, Md5Hex("abc")) << "digested once the writer is gone";
}

} // namespace
} // namespace orvanta
