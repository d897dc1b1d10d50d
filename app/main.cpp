// Program start: the application, its main window, the message loop.

#include "Application.h"
#include "Unit1.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication Application(argc, argv);
    orvanta::PrepareApplication();

    // The window frees its controls, its engines and the information windows it made.
    const auto MainWindow = std::make_unique<TForm1>();
    Form1 = MainWindow.get();
    Form1->show();
    const int ExitCode = QApplication::exec();
    Form1 = nullptr;
    return ExitCode;
}
