// Runs a libFuzzer target's entry point over every file of the given folders, without
// libFuzzer, so that an ordinary test build replays a checked-in corpus.
// Usage: PROGRAM FOLDER...

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int Argc, char** Argv)
{
    std::size_t Inputs = 0;
    for (int I = 1; I < Argc; ++I) {
        for (const auto& Entry : std::filesystem::directory_iterator(Argv[I])) {
            if (!Entry.is_regular_file())
                continue;
            std::string Bytes;
            if (FILE* In = std::fopen(Entry.path().c_str(), "rb")) {
                char Buffer[4096];
                for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, In)) > 0;)
                    Bytes.append(Buffer, Got);
                std::fclose(In);
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
            ++Inputs;
        }
    }
    std::printf("%zu inputs replayed\n", Inputs);
    return Inputs == 0 ? 1 : 0; // an empty corpus is a mistake of the build, not a pass
}
