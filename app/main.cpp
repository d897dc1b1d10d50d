// Program start: the command line, the application, its main window, the message loop.

#include "Application.h"
#include "CommandLine.h"
#include "Unit1.h"

#include <QApplication>

#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    using orvanta::TCommandLine;
    const std::vector<std::string_view> Arguments(argv + 1, argv + argc);
    const TCommandLine Line = orvanta::ParseCommandLine(Arguments);
    switch (Line.Action) {
    case TCommandLine::TAction::Help:
        std::cout << orvanta::UsageText("orvanta");
        return 0;
    case TCommandLine::TAction::Version:
        std::cout << orvanta::VersionText();
        return 0;
    case TCommandLine::TAction::UsageError:
        std::cerr << "orvanta: " << Line.Error << "\nTry 'orvanta --help' for more information.\n";
        return 2;
    case TCommandLine::TAction::Run:
        break;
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
