// libFuzzer target: every engine against the other libraries on the fuzzer's bytes.
// The first two bytes choose where the message is cut into three Update calls; the
// rest is the message. Run it with fuzz/run.sh.

#include "engine/DigestText.h"
#include "engine/Registry.h"
#include "peers/Peers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace orvanta;
    if (Size < 2)
        return 0;
    const std::size_t Length = Size - 2;
    const std::uint8_t* Message = Data + 2;
    const std::size_t Cut1 = Length == 0 ? 0 : (Data[0] * 257u) % (Length + 1);
    const std::size_t Cut2 = Cut1 + (Length - Cut1 == 0 ? 0 : (Data[1] * 263u) % (Length - Cut1 + 1));

    for (const TEngineEntry& Entry : Engines()) {
        const std::string Name(Entry.EngineName);
        std::unique_ptr<THashEngine> E(Entry.Class().Create(nullptr));
        E->Init();
        E->Update(Message, static_cast<std::uint32_t>(Cut1));
        E->Update(Message + Cut1, static_cast<std::uint32_t>(Cut2 - Cut1));
        E->Update(Message + Cut2, static_cast<std::uint32_t>(Length - Cut2));
        const std::string Ours = FinishToHex(*E);
        for (const peers::TPeer& Peer : peers::PeersFor(Name)) {
            auto D = Peer.Make(Name);
            D->Update(Message, Length);
            const std::string Theirs = D->FinalHex();
            if (Ours != Theirs) {
                std::fprintf(stderr, "%s differs from %s on %zu bytes: %s vs %s\n", Name.c_str(),
                    Peer.Library.c_str(), Length, Ours.c_str(), Theirs.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
