// Program start: the command line, the application, its main window, the message loop.

#include "Application.h"
#include "CommandLine.h"
#include "Unit1.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Writes Text to standard output and makes sure it got there, as the coreutils tools
// do: a full disk or a closed pipe is an error, exit status 1.
int Print(const std::string& Text)
{
    errno = 0;
    const bool Written = std::fputs(Text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (Written && std::fclose(stdout) == 0)
        return 0;
    const int Error = errno;
    std::cerr << "orvanta: write error" << (Error != 0 ? std::string(": ") + std::strerror(Error) : "") << "\n";
    return 1;
}

// Whether the toolkit has a display to show the window on: without one it would abort.
// A platform chosen by name (offscreen, a test's) is the caller's business.
bool HasDisplay()
{
    const char* Platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view Chosen = Platform != nullptr ? Platform : "";
    if (!Chosen.empty() && !Chosen.starts_with("xcb") && !Chosen.starts_with("wayland"))
        return true;
    const auto Set = [](const char* Name) {
        const char* Value = std::getenv(Name);
        return Value != nullptr && *Value != '\0';
    };
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    using orvanta::TCommandLine;
    const std::vector<std::string_view> Arguments(argv + 1, argv + argc);
    const TCommandLine Line = orvanta::ParseCommandLine(Arguments);
    switch (Line.Action) {
    case TCommandLine::TAction::Help:
        return Print(orvanta::UsageText("orvanta"));
    case TCommandLine::TAction::Version:
        return Print(orvanta::VersionText());
    case TCommandLine::TAction::UsageError:
        std::cerr << "orvanta: " << Line.Error << "\nTry 'orvanta --help' for more information.\n";
        return 2;
    case TCommandLine::TAction::Run:
        break;
    }

    if (!HasDisplay()) {
        std::cerr << "orvanta: no display to show the window on (DISPLAY is not set); orvanta-sum needs none\n";
        return 1;
    }

    // The toolkit sees the program name alone: a file name must never be taken for one
    // of its options ("-style", "-platform").
    int ToolkitArgc = 1;
    QApplication Application(ToolkitArgc, argv);
    orvanta::PrepareApplication();

    // The window frees its controls, its engines and the information windows it made.
    const auto MainWindow = std::make_unique<TForm1>();
    Form1 = MainWindow.get();
    if (!Line.FileName.empty())
        Form1->ChooseFileFromCommandLine(Line.FileName);
    Form1->show();
    const int ExitCode = QApplication::exec();
    Form1 = nullptr;
    return ExitCode;
}
