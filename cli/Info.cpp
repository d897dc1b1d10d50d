// --list and --self-test: what the table holds, and whether every engine in it still
// computes its reference digests on the code paths it chose here, one stream and lanes.

#include "Commands.h"
#include "Console.h"

#include "engine/CodePath.h"
#include "engine/lanes/LaneSelfTest.h"

#include <cstdio>
#include <string>

namespace orvanta::cli {

int ListAlgorithms()
{
    char Line[160];
    std::snprintf(Line, sizeof Line, "%-10s %5s  %-11s %-10s %s\n", "NAME", "BITS", "ENGINE", "TAG", "ALIASES");
    Print(Line);
    for (const TCliAlgorithm& Row : Algorithms()) {
        std::snprintf(Line, sizeof Line, "%-10.*s %5d  %-11s %-10.*s %.*s\n", static_cast<int>(Row.Name.size()),
            Row.Name.data(), Row.EngineClass->ClassHashSize(), Row.EngineName().c_str(),
            static_cast<int>(Row.Tag.size()), Row.Tag.data(), static_cast<int>(Row.Aliases.size()), Row.Aliases.data());
        std::string Text = Line;
        Text.erase(Text.find_last_not_of(" \n") + 1);
        Print(Text + "\n");
    }
    return 0;
}

int RunSelfTests()
{
    bool AllPassed = true;
    for (const TCliAlgorithm& Row : Algorithms()) {
        const bool Passed = Row.EngineClass->SelfTest() && RunLaneSelfTest(*Row.EngineClass);
        AllPassed = AllPassed && Passed;
        // The single-stream path, then the lane path where the algorithm has one.
        std::string Paths(CodePathOf(*Row.EngineClass));
        if (const std::string_view Lanes = LanePathOf(*Row.EngineClass); !Lanes.empty())
            Paths += "; lanes: " + std::string(Lanes);
        Print(std::string(Row.Name) + ": " + (Passed ? "OK" : "FAILED") + " (" + Paths + ")\n");
    }
    return AllPassed ? 0 : 1;
}

} // namespace orvanta::cli
