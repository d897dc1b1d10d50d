#pragma once

// What the windows share about the application: its name, the modal message box, and
// the default handler that reports an error no event handler caught.

#include <QMessageBox>
#include <QString>

#include <exception>

class QWidget;

namespace orvanta {

inline constexpr char kApplicationTitle[] = "Orvanta";

// Sets the application's name and icons, the font stand-ins the windows need and how
// the main window presents itself to screen readers. Called once, right after the
// application object is made.
void PrepareApplication();

// A modal message box with one "OK" button; Details, when given, go below the text.
void ShowMessageBox(
    QWidget* Parent, QMessageBox::Icon Kind, const QString& Title, const QString& Text, const QString& Details = {});

// The default handler: shows the message of an error that escaped an event handler.
void ShowException(QWidget* Parent, const std::exception& Error);

// Runs an event handler; an error escaping it goes to the default handler, never
// through the toolkit's event loop (which cannot carry it).
template <class THandler>
void RunHandler(QWidget* Window, THandler&& Handler)
{
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(Window, Error);
    }
}

} // namespace orvanta
