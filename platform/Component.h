#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvanta {

// A value a window layout stores for a published property.
using TPropertyValue = std::variant<std::int32_t, std::string>;

// An object that may have an owner. The owner destroys what it owns when it is itself
// destroyed; a component destroyed earlier leaves its owner's list first, so nothing
// is freed twice. A component without owner is freed by whoever made it.
class TComponent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return FOwner; }
    int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }

    const std::string& Name() const noexcept { return FName; }
    void SetName(std::string AName) { FName = std::move(AName); }

    // Hands the values a window layout stored for this component to their setters, in
    // order. A name that is not a published property of the component is a fault of the
    // layout and raises Exception.
    void LoadProperties(std::initializer_list<std::pair<std::string_view, TPropertyValue>> Values);
    // Makes this the owner of AComponent, taking it from the owner it had, if any.
    void InsertComponent(TComponent* AComponent);
    // AComponent is no longer owned: whoever holds it frees it.
    void RemoveComponent(TComponent* AComponent) noexcept;

protected:
    // Assigns one published property; returns false when the component has none of that
    // name. The base has no published properties of its own besides Name.
    virtual bool SetPublishedProperty(std::string_view PropName, const TPropertyValue& Value);

private:

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::string FName;
};

} // namespace orvanta
