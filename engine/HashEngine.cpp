/*
 * Supplies what engines share on top of their virtual Init, Update and Final: feeding from streams
 * and strings, property writes that change nothing, and the self-test run. The feeding methods
 * only cut the input into pieces for Update, so Init has to come before them and Final after. A
 * self-test takes that same route on an engine of its own.
 */
#include "HashEngine.h"

#include "DigestText.h"
#include "EngineClass.h"
#include "../platform/SecureZero.h"

#include <array>
#include <memory>

namespace orvanta {

EHashEngine::EHashEngine() : Exception("Hash not initialized") {}

THashEngine::THashEngine(TComponent* AOwner) : TComponent(AOwner) {}

THashEngine::~THashEngine()
{
    // Engines with state wipe it in their own destructor, while their Wipe still
    // exists; here only the base's empty Wipe would be reached.
    if (Initialized)
        THashEngine::Wipe();
}

const THashEngineClass& THashEngine::ClassType() const
{
    // THashEngine has no kIdentity, so this reference answers with the defaults of
    // THashEngineClass, such as -1 for the id.
    return ClassOf<THashEngine>();
}

void THashEngine::UpdateFromStream(TStream& Stream, std::uint32_t Size)
{
    std::array<std::uint8_t, kStreamChunk> Buffer;
    // A Size of 20000 makes two full reads here and one of 3616 below; a Size of 0 never reaches
    // Update.
    for (std::uint32_t I = Size / kStreamChunk; I > 0; --I)
        Update(Buffer.data(), Stream.Read(Buffer.data(), kStreamChunk));
    if (const std::uint32_t Rest = Size % kStreamChunk; Rest != 0)
        Update(Buffer.data(), Stream.Read(Buffer.data(), Rest));
    SecureZeroObject(Buffer);
}

std::uint64_t THashEngine::UpdateFromStreamToEnd(TStream& Stream)
{
    std::array<std::uint8_t, kStreamChunk> Buffer;
    std::uint64_t Fed = 0;
    std::uint32_t Got = 0;
    do {
        // A stream with exactly 16384 bytes left needs a third read, which delivers 0 and ends the
        // loop.
        Got = Stream.Read(Buffer.data(), kStreamChunk);
        Update(Buffer.data(), Got);
        Fed += Got;
    } while (Got == kStreamChunk);
    SecureZeroObject(Buffer);
    return Fed;
}

void THashEngine::UpdateFromString(std::string_view Text)
{
    Update(Text.data(), static_cast<std::uint32_t>(Text.size()));
}

void THashEngine::SetAlgorithm(const std::string& Value)
{
    (void)Value;
}

void THashEngine::SetIgnoredInt(std::int32_t Value)
{
    (void)Value;
}

bool THashEngine::SetPublishedProperty(std::string_view PropName, const TPropertyValue& Value)
{
    const auto* Int = std::get_if<std::int32_t>(&Value);
    const auto* Text = std::get_if<std::string>(&Value);
    if ((PropName == "Id" || PropName == "HashSize") && Int != nullptr) {
        SetIgnoredInt(*Int);
        return true;
    }
    if (PropName == "Algorithm" && Text != nullptr) {
        SetAlgorithm(*Text);
        return true;
    }
    return TComponent::SetPublishedProperty(PropName, Value);
}

bool RunSelfTest(const THashEngineClass& Class, const std::array<TSelfTestVector, 2>& Vectors)
{
    std::unique_ptr<THashEngine> Engine(Class.Create(nullptr));
    bool Passed = true;
    for (const TSelfTestVector& Vector : Vectors) {
        Engine->Init();
        Engine->UpdateFromString(Vector.Message);
        // FinishToHex stands left of && so that a failed first vector cannot short-circuit the
        // second one's Final.
        Passed = (FinishToHex(*Engine) == Vector.Digest) && Passed;
    }
    return Passed;
}

} // namespace orvanta
