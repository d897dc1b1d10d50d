#pragma once

// The engine contract: the abstract engine, its class reference and its one error.
// The block framing the engines share is in BlockFraming.h, class-level identity and
// self-tests in EngineClass.h; each algorithm's header brings in all three.

#include "../platform/Component.h"
#include "../platform/Exception.h"
#include "../platform/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

class THashEngine;
struct TEngineProbe; // tests' view of the fields; defined only by the tests

// The only error the engines raise: feeding or finishing an engine that was not started.
class EHashEngine : public Exception {
public:
    EHashEngine();
};

// A class reference: answers the class-level operations of one engine class without an
// instance, and makes engines of that class. A reference held as THashEngineClass
// answers with the values of the class it refers to.
class THashEngineClass {
public:
    virtual ~THashEngineClass() = default;

    virtual std::int32_t ClassId() const { return -1; }
    virtual std::string ClassAlgorithm() const { return {}; }
    virtual std::int32_t ClassHashSize() const { return -1; }
    virtual bool SelfTest() const { return false; }

    // A new, not yet started engine of the class. With an owner, the owner frees it;
    // without one, the caller does.
    virtual THashEngine* Create(TComponent* AOwner = nullptr) const = 0;
};

// The class reference of engine class T (defined in EngineClass.h, which every
// engine's header includes).
template <class T>
const THashEngineClass& ClassOf();

// The abstract engine base. Every operation here is the harmless default that an engine
// class overrides; the base answers -1, "", -1 and false and never becomes initialised.
class THashEngine : public TComponent {
public:
    explicit THashEngine(TComponent* AOwner = nullptr);
    ~THashEngine() override;

    // The class reference of the instance's actual class.
    virtual const THashEngineClass& ClassType() const;

    virtual void Init() {}
    // Writes HashSize / 8 bytes to Digest, then wipes the engine.
    virtual void Final(void* Digest) { (void)Digest; }
    virtual void Wipe() {}
    virtual void Update(const void* Buffer, std::uint32_t Size)
    {
        (void)Buffer;
        (void)Size;
    }

    // Class-level answers, asked through the instance.
    std::int32_t ClassId() const { return ClassType().ClassId(); }
    std::string ClassAlgorithm() const { return ClassType().ClassAlgorithm(); }
    std::int32_t ClassHashSize() const { return ClassType().ClassHashSize(); }
    bool SelfTest() const { return ClassType().SelfTest(); }

    // Feeds Size bytes from the stream's current position in 8192-byte reads, each read
    // handed to Update as it arrived, short or empty.
    void UpdateFromStream(TStream& Stream, std::uint32_t Size);
    // Feeds the stream from its current position to its end in 8192-byte reads, each
    // handed to Update as it arrived, until one delivers fewer bytes than asked (the
    // stream's end, or a failure it can tell of afterwards). Returns the bytes fed.
    std::uint64_t UpdateFromStreamToEnd(TStream& Stream);
    // Feeds the bytes of Text, without terminator. An empty text still calls Update.
    void UpdateFromString(std::string_view Text);

    // Published properties: reads give the class's values, writes are dropped, so a
    // value stored in a window layout cannot make an engine misreport itself.
    std::int32_t Id() const { return ClassId(); }
    void SetId(std::int32_t Value) { SetIgnoredInt(Value); }
    std::string Algorithm() const { return ClassAlgorithm(); }
    void SetAlgorithm(const std::string& Value);
    std::int32_t HashSize() const { return ClassHashSize(); }
    void SetHashSize(std::int32_t Value) { SetIgnoredInt(Value); }

    bool IsInitialized() const noexcept { return Initialized; }

    static constexpr std::uint32_t kStreamChunk = 8192;

protected:
    friend struct TEngineProbe;

    bool SetPublishedProperty(std::string_view PropName, const TPropertyValue& Value) override;

    bool Initialized = false;

private:
    void SetIgnoredInt(std::int32_t Value);
};

} // namespace orvanta
