// Writes every pasted text of the tests' table (tests/PastedCases.h) into a folder, one
// file each, as seeds of the checksum text fuzz target: the forms the tests judge are the
// forms the fuzzer starts from. Usage: PROGRAM FOLDER

#include "PastedCases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::filesystem::path Folder = Argv[1];
    std::filesystem::create_directories(Folder);
    std::size_t Written = 0;
    for (const orvanta::pasted_cases::TPastedCase& Case : orvanta::pasted_cases::PastedCases()) {
        std::ofstream Out(Folder / ("pasted-" + std::to_string(Written++)), std::ios::binary | std::ios::trunc);
        Out << Case.Text;
        if (!Out)
            return 1;
    }
    return 0;
}
