// Our engines against the same algorithms in OpenSSL and Crypto++, measured side by
// side in one process: every implementation is fed the same bytes in 8192-byte updates,
// rounds are interleaved so drift hits all alike, and the median round counts. Time is
// the thread's CPU time, so other work on the machine disturbs the figures less.
//
//   orvanta_peer_bench [--mib N] [--rounds R] [ALGORITHM...]
//
// ALGORITHM is an engine name ("SHA256", "RipeMD-160", ...); default: all.

#include "engine/Registry.h"
#include "peers/Peers.h"
#include "platform/HexText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

using namespace orvanta;

// Builds a flat list of contenders, each of our engines directly followed by its peers, and times
// one whole digest per contender in every round. RunOnce appends a speed to the contender and
// overwrites its digest; the report then takes medians and checks the peers' digests against ours.
// The report finds its groups by adjacent equal algorithm names and takes the first of each as
// ours, so the order in which the list is built must hold until the end.
double CpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

constexpr std::size_t kUpdate = 8192;

struct TContender {
    std::string Algorithm;
    std::string Library; // "Orvanta" for ours
    // Null for a peer; RunOnce picks the branch by this pointer alone, and Peer is used only when
    // it is null.
    const THashEngineClass* Ours = nullptr;
    peers::TPeer Peer{};
    std::vector<double> MBps;
    std::string Digest;
};

// Takes a copy, so sorting leaves the caller's rounds in order. An even count averages the middle
// two: 430, 400, 420, 410 gives (410 + 420) / 2 = 415.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

void RunOnce(TContender& C, const std::vector<std::uint8_t>& Source, std::size_t Total)
{
    // The source holds 1048576 / 8192 = 128 updates, so update 128 starts again at offset 0.
    const std::size_t Cycle = Source.size() / kUpdate;
    // Creating the hasher and writing the hex digest fall inside the timed span in both branches,
    // so neither side gets its setup free.
    const double Start = CpuSeconds();
    if (C.Ours != nullptr) {
        std::unique_ptr<THashEngine> E(C.Ours->Create(nullptr));
        // The class gives its digest size in bits: 256 makes a 32-byte buffer.
        std::vector<std::uint8_t> Out(static_cast<std::size_t>(C.Ours->ClassHashSize() / 8));
        E->Init();
        for (std::size_t I = 0; I < Total / kUpdate; ++I)
            E->Update(Source.data() + (I % Cycle) * kUpdate, kUpdate);
        E->Final(Out.data());
        C.Digest = BytesToHex(Out.data(), Out.size());
    } else {
        auto D = C.Peer.Make(C.Algorithm);
        for (std::size_t I = 0; I < Total / kUpdate; ++I)
            D->Update(Source.data() + (I % Cycle) * kUpdate, kUpdate);
        C.Digest = D->FinalHex();
    }
    const double Seconds = CpuSeconds() - Start;
    C.MBps.push_back(static_cast<double>(Total) / 1e6 / Seconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t Mib = 256;
    int Rounds = 5;
    std::vector<std::string> Only;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--mib") == 0 && I + 1 < argc)
            Mib = static_cast<std::size_t>(std::atol(argv[++I]));
        else if (std::strcmp(argv[I], "--rounds") == 0 && I + 1 < argc)
            Rounds = std::atoi(argv[++I]);
        else
            Only.emplace_back(argv[I]);
    }

    std::vector<std::uint8_t> Source(1 << 20); // stays in cache, like a read buffer
    for (std::size_t I = 0; I < Source.size(); ++I)
        Source[I] = static_cast<std::uint8_t>((I * 2654435761u) >> 13);

    std::vector<TContender> All;
    for (const TEngineEntry& Entry : Engines()) {
        const std::string Name(Entry.EngineName);
        if (!Only.empty() && std::find(Only.begin(), Only.end(), Name) == Only.end())
            continue;
        All.push_back({Name, "Orvanta", &Entry.Class(), {}, {}, {}});
        for (const peers::TPeer& P : peers::PeersFor(Name))
            All.push_back({Name, P.Library, nullptr, P, {}, {}});
    }

    // A whole number of MiB is a multiple of 8192, so the updates add up to exactly Total: 256 MiB
    // is 268435456 bytes in 32768 updates.
    const std::size_t Total = Mib << 20;
    for (int R = 0; R < Rounds; ++R)
        for (TContender& C : All)
            RunOnce(C, Source, Total);

    std::printf("%-11s %-9s %9s %8s\n", "algorithm", "library", "MB/s", "ratio");
    bool AllAgree = true;
    for (std::size_t I = 0; I < All.size();) {
        std::size_t End = I + 1;
        while (End < All.size() && All[End].Algorithm == All[I].Algorithm)
            ++End;
        // Stays 0 when the algorithm has no peer, and then no ratio is printed.
        double BestPeer = 0;
        for (std::size_t K = I + 1; K < End; ++K) {
            BestPeer = std::max(BestPeer, Median(All[K].MBps));
            if (All[K].Digest != All[I].Digest)
                AllAgree = false;
        }
        for (std::size_t K = I; K < End; ++K) {
            const double M = Median(All[K].MBps);
            // Our median over the fastest peer's: 900 against peers at 600 and 750 prints 1.20, so
            // above 1 means ours is faster.
            if (K == I && BestPeer > 0)
                std::printf("%-11s %-9s %9.0f %8.2f\n", All[K].Algorithm.c_str(), All[K].Library.c_str(), M, M / BestPeer);
            else
                std::printf("%-11s %-9s %9.0f\n", All[K].Algorithm.c_str(), All[K].Library.c_str(), M);
        }
        I = End;
    }
    if (!AllAgree) {
        std::printf("DIGESTS DIFFER between implementations\n");
        return 1;
    }
    return 0;
}
