// The window's job against files that are not what their size says, that change while
// they are read, that fail at the system call, and that another process is writing.
// Faults come from the read shim (shim/read_shim.c) preloaded into the job's own process.

#include "EngineTestSupport.h"
#include "TempDir.h"

#include "app/FileDigestJob.h"
#include "platform/FileSource.h"
#include "engine/Hashmd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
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
// Prefix: a command that runs the job's process (setpriv, to run it as another user);
// the shim is then left out, as it is no part of what such a test looks at.
std::string JobUnderShim(
    const std::string& Name, const std::vector<std::string>& Settings, std::vector<std::string> Prefix = {})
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
    if (Prefix.empty())
        Env.push_back("LD_PRELOAD=" ORVANTA_READ_SHIM);
    Env.insert(Env.end(), Settings.begin(), Settings.end());
    std::vector<char*> EnvP;
    for (std::string& Entry : Env)
        EnvP.push_back(Entry.data());
    EnvP.push_back(nullptr);

    std::vector<std::string> Args = std::move(Prefix);
    Args.insert(Args.end(), {ORVANTA_JOB_DIGEST, std::to_string(kMd5Row), Name});
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    const std::string& Program = Args.front();
    int Out[2];
    if (::pipe2(Out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    pid_t Child = -1;
    const int Spawned = ::posix_spawnp(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), EnvP.data());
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

TEST(FileReadFaults, RewrittenInPlaceWithoutALeaseGivesNoDigestOfAMix)
{
    // Another process rewrites a root-owned file in place at the same size, all A then
    // all B; the job, run as nobody (who may take no lease), digests one of the two or
    // refuses the file as changed.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to read as a user who gets no lease";
    TTempDir Dir;
    constexpr std::size_t kSize = 100000;
    const std::string Name = Dir.Write("rewritten", std::string(kSize, 'A'));
    ::chmod(Dir.Path("").c_str(), 0755);
    ::chmod(Name.c_str(), 0644);
    const std::string WholeA = "Ok " + Md5Hex(std::string(kSize, 'A'));
    const std::string WholeB = "Ok " + Md5Hex(std::string(kSize, 'B'));
    const pid_t Writer = ::fork();
    if (Writer == 0) {
        const int Fd = ::open(Name.c_str(), O_WRONLY);
        const std::string A(kSize, 'A'), B(kSize, 'B');
        for (;;) {
            if (::pwrite(Fd, A.data(), kSize, 0) < 0 || ::pwrite(Fd, B.data(), kSize, 0) < 0)
                ::_exit(1);
        }
    }
    ASSERT_GT(Writer, 0);
    int Whole = 0;
    for (int Run = 0; Run < 100; ++Run) {
        const std::string Got = JobUnderShim(Name, {}, {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
        if (Got != "ReadFailed") {
            EXPECT_TRUE(Got == WholeA || Got == WholeB) << Got;
            ++Whole;
        }
    }
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);
    std::printf("%d of 100 runs digested a whole version, the rest refused\n", Whole);
}

// Whether /proc/locks shows a read lease held by process Pid.
bool HoldsLease(pid_t Pid)
{
    std::ifstream Locks("/proc/locks");
    std::string Mark = " ";
    Mark.append(std::to_string(Pid)).append(" ");
    for (std::string Line; std::getline(Locks, Line);)
        if (Line.find("LEASE") != std::string::npos && Line.find(Mark) != std::string::npos)
            return true;
    return false;
}

char ProcessState(pid_t Pid)
{
    char Buffer[512] = {};
    std::string Path = "/proc/";
    Path.append(std::to_string(Pid)).append("/stat");
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t Got = Fd >= 0 ? ::read(Fd, Buffer, sizeof Buffer - 1) : -1;
    if (Fd >= 0)
        ::close(Fd);
    const std::string Text(Buffer, static_cast<std::size_t>(std::max<ssize_t>(Got, 0)));
    const std::size_t After = Text.rfind(')');
    return After == std::string::npos || After + 2 >= Text.size() ? '?' : Text[After + 2];
}

TEST(FileReadFaults, AJobStoppedFromTheTerminalKeepsNoWriterWaiting)
{
    // The job holds a read lease while it reads; stopped by Ctrl-Z's signal it gives the
    // lease back first, so another program opens the file for writing at once instead of
    // after the lease-break time; continued, it reads the file again and digests it.
    TTempDir Dir;
    const std::string Name = Dir.Path("big");
    {
        const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(::ftruncate(Fd, off_t{1} << 30), 0); // a second or two of reading
        ::close(Fd);
    }
    {
        const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
        const bool Granted = ::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0;
        ::fcntl(Fd, F_SETLEASE, F_UNLCK);
        ::close(Fd);
        if (!Granted)
            GTEST_SKIP() << "no read lease here: nothing for a stop to give back";
    }
    const std::string Expected = "Ok " + Md5sumOf(Name);

    int Out[2];
    ASSERT_EQ(::pipe2(Out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    // A process group of its own in this session: one that no parent in the session
    // holds would be orphaned, and the kernel drops stop signals sent to it.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    std::string Program = ORVANTA_JOB_DIGEST, Row = std::to_string(kMd5Row), File = Name;
    char* Argv[] = {Program.data(), Row.data(), File.data(), nullptr};
    pid_t Job = -1;
    ASSERT_EQ(::posix_spawn(&Job, Program.c_str(), &Actions, &Attributes, Argv, environ), 0);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    ::close(Out[1]);

    for (int Wait = 0; Wait < 2000 && !HoldsLease(Job); ++Wait)
        ::usleep(5000);
    const bool Leased = HoldsLease(Job);
    EXPECT_TRUE(Leased) << "the job never held a lease while it read";
    if (Leased) {
        ASSERT_EQ(::kill(Job, SIGTSTP), 0);
        for (int Wait = 0; Wait < 2000 && ProcessState(Job) != 'T'; ++Wait)
            ::usleep(5000);
        EXPECT_EQ(ProcessState(Job), 'T');
        // Without waiting: refused (EWOULDBLOCK) while anyone still holds a lease.
        const int Writer = ::open(Name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(Writer, 0) << std::strerror(errno);
        if (Writer >= 0)
            ::close(Writer);
        ::kill(Job, SIGCONT);
    }
    std::string Output;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Out[0], Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Out[0]);
    int Status = -1;
    ASSERT_EQ(::waitpid(Job, &Status, 0), Job);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_EQ(Output, Expected + "\n");
}

// What the kernel sends when a lease on Fd is broken, sent to ourselves: as a break
// that comes late, after the lease it was for has been given back.
void SendLeaseBreak(int Fd)
{
    siginfo_t Info{};
    Info.si_signo = SIGIO;
    Info.si_code = POLL_MSG;
    Info.si_fd = Fd;
    ASSERT_EQ(::syscall(SYS_rt_sigqueueinfo, ::getpid(), SIGIO, &Info), 0);
}

TEST(FileReadFaults, ALateLeaseBreakNeverTouchesTheFileNowOnItsDescriptor)
{
    TTempDir Dir;
    const std::string First = Dir.Write("first", "first file");
    const std::string Second = Dir.Write("second", "second file");
    if (!ReadLeaseGranted(First))
        GTEST_SKIP() << "no read lease here";
    char Buffer[32];

    // The first file is read and done with; its descriptor number, the lowest free one,
    // goes to the second.
    const int Number = ::open(First.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(Number);
    {
        TFileSource Done;
        ASSERT_EQ(Done.Open(First), TSourceStatus::Ok);
        EXPECT_EQ(Done.ReadFull(Buffer, sizeof Buffer), 10u);
        EXPECT_EQ(Done.Finish(), TSourceStatus::Ok);
    }
    TFileSource Source;
    ASSERT_EQ(Source.Open(Second), TSourceStatus::Ok);
    const int Next = ::open(Second.c_str(), O_RDONLY | O_CLOEXEC);
    ::close(Next);
    ASSERT_NE(Next, Number) << "the source holds the number";
    EXPECT_EQ(Source.Read(Buffer, 3), 3);
    SendLeaseBreak(Number);
    EXPECT_EQ(Source.ReadFull(Buffer, sizeof Buffer), 8u);
    EXPECT_EQ(Source.Finish(), TSourceStatus::Ok) << "an intact lease on a reused number is not given back";

    // A real break on the same number is still seen, and given back at once.
    TFileSource Broken;
    ASSERT_EQ(Broken.Open(Second), TSourceStatus::Ok);
    EXPECT_EQ(Broken.Read(Buffer, 3), 3);
    {
        TFileHolder Writer(Second, TFileHolder::THold::OpenForWriting);
        EXPECT_EQ(Broken.Finish(), TSourceStatus::Changed);
    }
}

} // namespace
} // namespace orvanta
