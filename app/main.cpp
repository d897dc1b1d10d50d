// Program start: the command line, the application, its main window, the message loop.

#include "Application.h"
#include "CommandLine.h"
#include "Unit1.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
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

std::string Environment(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr ? Value : "";
}

// What the toolkit will try to show the window on, in its order: the platforms named by
// QT_QPA_PLATFORM, or else Wayland first in a Wayland session, then X11.
std::string DisplaysTried()
{
    std::string Platforms = Environment("QT_QPA_PLATFORM");
    if (Platforms.empty())
        Platforms = Environment("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    std::string Tried;
    std::string_view Rest = Platforms;
    while (!Rest.empty()) {
        const std::size_t End = Rest.find(';');
        std::string_view Name = Rest.substr(0, End);
        Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
        Name = Name.substr(0, Name.find(':')); // "xcb:option=value"
        std::string Display;
        if (Name.starts_with("wayland")) {
            const std::string Socket = Environment("WAYLAND_DISPLAY");
            Display = "the Wayland display " + (Socket.empty() ? std::string("wayland-0") : Socket);
        } else if (Name == "xcb") {
            if (Environment("DISPLAY").empty())
                continue; // not meant when not set
            Display = "the display " + Environment("DISPLAY");
        } else if (!Name.empty()) {
            Display = "the " + std::string(Name) + " platform";
        }
        if (!Display.empty())
            Tried += (Tried.empty() ? "" : " or ") + Display;
    }
    return Tried.empty() ? "the display (DISPLAY is not set)" : Tried;
}

// While the toolkit starts, its messages are held back: when it cannot reach a display
// it writes several lines and then aborts, and one line of ours says it better. When it
// starts, the messages held go out as they would have.
class TToolkitStart {
public:
    TToolkitStart()
    {
        FCannotStart = "orvanta: cannot open " + DisplaysTried() + "; orvanta-sum needs none\n";
        FPrevious = qInstallMessageHandler(&Hold);
    }

    // The toolkit started: its messages held go to the handler that was before.
    ~TToolkitStart()
    {
        qInstallMessageHandler(FPrevious);
        std::vector<THeld> Held;
        {
            const std::lock_guard Guard(FLock);
            Held.swap(FHeld);
        }
        for (const THeld& Message : Held) {
            const QMessageLogContext Context(nullptr, 0, nullptr, Message.Category.constData());
            FPrevious(Message.Type, Context, Message.Text);
        }
    }

    TToolkitStart(const TToolkitStart&) = delete;
    TToolkitStart& operator=(const TToolkitStart&) = delete;

private:
    struct THeld {
        QtMsgType Type;
        QByteArray Category;
        QString Text;
    };

    // Any thread of the toolkit may call it, hence the lock.
    static void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (Type == QtFatalMsg) {
            // No platform could be started; the toolkit would abort after this. Nothing
            // is open yet that an orderly exit would have to close.
            std::fputs(FCannotStart.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        const std::lock_guard Guard(FLock);
        FHeld.push_back({Type, QByteArray(Context.category != nullptr ? Context.category : ""), Text});
    }

    static inline std::mutex FLock;
    static inline std::vector<THeld> FHeld;  // guarded by FLock
    static inline std::string FCannotStart; // written before Hold is installed
    QtMessageHandler FPrevious = nullptr;
};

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
    auto Start = std::make_unique<TToolkitStart>();
    QApplication Application(ToolkitArgc, argv);
    Start.reset();
    orvanta::PrepareApplication();

    // The window frees its controls, its engines and the information windows it made.
    const auto MainWindow = std::make_unique<TForm1>();
    Form1 = MainWindow.get();
    Form1->SetKeyrings(Line.Keyrings);
    if (!Line.FileName.empty())
        Form1->ChooseFileFromCommandLine(Line.FileName);
    Form1->show();
    const int ExitCode = QApplication::exec();
    if (TForm1::ThreadsStillAtWork()) {
        std::fflush(nullptr);
        std::_Exit(ExitCode);
    }
    Form1 = nullptr;
    return ExitCode;
}
