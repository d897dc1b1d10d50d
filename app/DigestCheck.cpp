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
    throw std::logic_error("the algorithm list lacks an engine of the registry");
}

std::string ItemTexts(const std::vector<const TAlgorithmChoice*>& Rows)
{
    std::string Text;
    for (const TAlgorithmChoice* Row : Rows)
        Text.append(Text.empty() ? "" : ", ").append(Row->ItemText);
    return Text;
}

} // namespace orvanta
