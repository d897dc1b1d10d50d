#include "Application.h"

#include "Pictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>

namespace orvanta {

namespace {

// A top-level plain widget is presented to screen readers as a "filler"; the main window
// and the list-checking window are windows, and say so.
QAccessibleInterface* MainWindowAccessible(const QString& ClassName, QObject* Object)
{
    if ((ClassName != QLatin1String("TForm1") && ClassName != QLatin1String("TCheckWindow")) || Object == nullptr
        || !Object->isWidgetType())
        return nullptr;
    auto* Window = static_cast<QWidget*>(Object);
    return Window->isWindow() ? new QAccessibleWidget(Window, QAccessible::Window) : nullptr;
}

// The information window's links are labels drawn as links; a screen reader is told they
// are links, named by their text, that a press opens.
class TLinkAccessible : public QAccessibleWidget {
public:
    explicit TLinkAccessible(QWidget* Link)
        : QAccessibleWidget(Link, QAccessible::Link)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name || Kind == QAccessible::Value)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(Kind);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& Action) override
    {
        if (Action == pressAction())
            QMetaObject::invokeMethod(widget(), "clicked", Qt::QueuedConnection);
    }
};

QAccessibleInterface* LinkAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName != QLatin1String("TLinkLabel") || Object == nullptr || !Object->isWidgetType())
        return nullptr;
    return new TLinkAccessible(static_cast<QWidget*>(Object));
}

} // namespace

void PrepareApplication()
{
    static const bool FactoryInstalled = [] {
        QAccessible::installFactory(&MainWindowAccessible);
        QAccessible::installFactory(&LinkAccessible);
        return true;
    }();
    (void)FactoryInstalled;
    QApplication::setApplicationName(kApplicationTitle);
    QGuiApplication::setDesktopFileName("orvanta");
    QApplication::setWindowIcon(ProgramIcon());
    // The windows are laid out in pixels for these faces: "Arial" resolves to a face of
    // the same metrics through fontconfig (Liberation Sans); the old bitmap face
    // "MS Sans Serif" has no such alias, so name one here.
    QFont::insertSubstitutions("MS Sans Serif", {"Arial", "Liberation Sans"});
}

void ShowMessageBox(
    QWidget* Parent, QMessageBox::Icon Kind, const QString& Title, const QString& Text, const QString& Details)
{
    QMessageBox Box(Kind, Title, Text, QMessageBox::Ok, Parent);
    Box.setInformativeText(Details);
    Box.exec();
}

void ShowException(QWidget* Parent, const std::exception& Error)
{
    ShowMessageBox(Parent, QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(Error.what()));
}

} // namespace orvanta
