#include "Application.h"

#include "Pictures.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>

namespace orvanta {

void PrepareApplication()
{
    QApplication::setApplicationName(kApplicationTitle);
    QGuiApplication::setDesktopFileName("orvanta");
    QApplication::setWindowIcon(ProgramIcon());
    // The windows are laid out in pixels for these faces: "Arial" resolves to a face of
    // the same metrics through fontconfig (Liberation Sans); the old bitmap face
    // "MS Sans Serif" has no such alias, so name one here.
    QFont::insertSubstitutions("MS Sans Serif", {"Arial", "Liberation Sans"});
}

void ShowMessageBox(QWidget* Parent, QMessageBox::Icon Kind, const QString& Title, const QString& Text)
{
    QMessageBox Box(Kind, Title, Text, QMessageBox::Ok, Parent);
    Box.exec();
}

void ShowException(QWidget* Parent, const std::exception& Error)
{
    ShowMessageBox(Parent, QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(Error.what()));
}

} // namespace orvanta
