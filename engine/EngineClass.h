#pragma once

// Class-level identity: each engine class states its id, name, digest size and two
// self-test vectors as constant data beside its code; the class reference answers from
// them, and the concrete layer of an engine class takes Init and Final from them.

#include "HashEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

struct TSelfTestVector {
    std::string_view Message;
    std::string_view Digest; // upper-case hex, in the byte order Final writes
};

struct TEngineIdentity {
    std::int32_t Id;
    std::string_view Algorithm;
    std::int32_t HashSize;
    std::array<TSelfTestVector, 2> SelfTest;
};

// Runs both vectors on a fresh engine of the class (always both), frees it, and answers
// whether both matched.
bool RunSelfTest(const THashEngineClass& Class, const std::array<TSelfTestVector, 2>& Vectors);

template <class T>
concept HasEngineIdentity = requires { T::kIdentity; };

template <class T>
class TEngineClassOf final : public THashEngineClass {
public:
    std::int32_t ClassId() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return T::kIdentity.Id;
        else
            return THashEngineClass::ClassId();
    }
    std::string ClassAlgorithm() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return std::string(T::kIdentity.Algorithm);
        else
            return THashEngineClass::ClassAlgorithm();
    }
    std::int32_t ClassHashSize() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return T::kIdentity.HashSize;
        else
            return THashEngineClass::ClassHashSize();
    }
    bool SelfTest() const override
    {
        if constexpr (HasEngineIdentity<T>)
            return RunSelfTest(*this, T::kIdentity.SelfTest);
        else
            return THashEngineClass::SelfTest();
    }
    THashEngine* Create(TComponent* AOwner) const override { return new T(AOwner); }
};

template <class T>
const THashEngineClass& ClassOf()
{
    static const TEngineClassOf<T> kClass;
    return kClass;
}

// The concrete layer of an engine class: its class reference, Init and Final, taken
// from the class's constants kIdentity and kInitialState.
template <class Derived, class Base>
class THashEngineOf : public Base {
public:
    using Base::Base;

    const THashEngineClass& ClassType() const override { return ClassOf<Derived>(); }
    void Init() override { this->Start(Derived::kInitialState); }
    void Final(void* Digest) override
    {
        this->Finish(Digest, static_cast<std::size_t>(Derived::kIdentity.HashSize / 8));
    }
};

} // namespace orvanta
