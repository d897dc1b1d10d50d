/*
 * Keeps a tree of components in which the owner's list and each component's owner pointer change
 * together, through InsertComponent and RemoveComponent. Destruction relies on this: a dying child
 * removes itself from its owner's list, which is what ends the owner's loop.
 */
#include "Component.h"

#include "Exception.h"

#include <algorithm>

namespace orvanta {

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Last made, first freed; each one takes itself off the list as it goes.
    while (!FComponents.empty())
        delete FComponents.back();
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::LoadProperties(std::initializer_list<std::pair<std::string_view, TPropertyValue>> Values)
{
    // Values ahead of an unknown name stay assigned when the exception leaves.
    for (const auto& [PropName, Value] : Values) {
        if (!SetPublishedProperty(PropName, Value))
            throw Exception("Property " + std::string(PropName) + " does not exist");
    }
}

bool TComponent::SetPublishedProperty(std::string_view PropName, const TPropertyValue& Value)
{
    // A Name holding an integer is refused like an unknown property.
    if (PropName == "Name" && std::holds_alternative<std::string>(Value)) {
        SetName(std::get<std::string>(Value));
        return true;
    }
    return false;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    // Inserting again keeps the component's place, and so its turn in destruction.
    if (AComponent->FOwner == this)
        return;
    if (AComponent->FOwner != nullptr)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) noexcept
{
    auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It != FComponents.end())
        FComponents.erase(It);
    AComponent->FOwner = nullptr;
}

} // namespace orvanta
