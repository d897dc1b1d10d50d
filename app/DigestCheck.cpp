/*
 * Matches rows of the algorithm list with registry entries by the address of their engine class,
 * not by name, so both tables must refer to the same class object. Each lookup walks its table
 * from the start and returns the element itself, not a copy.
 */
#include "DigestCheck.h"

#include <stdexcept>

namespace orvanta {

const TEngineEntry& EngineOfChoice(const TAlgorithmChoice& Row)
{
    for (const TEngineEntry& Entry : Engines())
        if (&Entry.Class() == Row.EngineClass)
            return Entry;
    throw std::logic_error("a row of the algorithm list runs an engine the registry lacks");
}

const TAlgorithmChoice& ChoiceOfEngine(const TEngineEntry& Engine)
{
    for (const TAlgorithmChoice& Row : AlgorithmChoices())
        if (Row.EngineClass == &Engine.Class())
            return Row;
    // Throws for an engine outside the list; a caller that may hold one needs FindChoiceOfEngine,
    // which returns null instead.
    throw std::logic_error("the algorithm list lacks an engine of the registry");
}

std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows)
{
    std::string Text;
    for (const TAlgorithmChoice* Row : Rows)
        Text.append(Text.empty() ? "" : ", ").append(Row->ItemText);
    return Text;
}

const TAlgorithmChoice* FindChoiceOfEngine(const TEngineEntry& Engine) noexcept
{
    for (const TAlgorithmChoice& Row : AlgorithmChoices())
        if (Row.EngineClass == &Engine.Class())
            return &Row;
    return nullptr;
}

std::string AlgorithmLabel(const TEngineEntry& Engine)
{
    const TAlgorithmChoice* Row = FindChoiceOfEngine(Engine);
    return std::string(Row != nullptr ? Row->ItemText : Engine.Tag);
}

std::size_t EngineIndex(const TEngineEntry& Engine) noexcept
{
    // Engine must be an element of Engines() itself, as a copy would give a meaningless distance;
    // the third entry gives 2.
    return static_cast<std::size_t>(&Engine - Engines().data());
}

} // namespace orvanta
