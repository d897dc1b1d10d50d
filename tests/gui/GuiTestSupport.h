#pragma once

// Shared pieces of the window tests: answering modal windows from a timer, and reading
// the application-wide cursor.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta::test {

// The application-wide cursor shape, or nothing when each widget shows its own.
inline std::optional<Qt::CursorShape> ScreenCursorShape()
{
    if (const QCursor* Cursor = QApplication::overrideCursor())
        return Cursor->shape();
    return std::nullopt;
}

// What a message box showed while it was up.
struct TBoxSeen {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Details; // the informative text below Text
    bool OnlyOk = false;
    std::optional<Qt::CursorShape> Cursor;
};

// Whether exactly one message box came up, with this title, text and icon and an OK
// button alone; on a difference it says what came up instead.
inline bool ShowedOneBox(
    const std::vector<TBoxSeen>& Boxes, const QString& Title, const QString& Text, QMessageBox::Icon Icon)
{
    if (Boxes.size() != 1) {
        qWarning("%zu message boxes came up, not one", Boxes.size());
        return false;
    }
    const TBoxSeen& Box = Boxes.front();
    if (Box.Title == Title && Box.Text == Text && Box.Icon == Icon && Box.OnlyOk)
        return true;
    qWarning() << "the box showed" << Box.Title << Box.Text << Box.Icon << (Box.OnlyOk ? "with OK alone" : "with other buttons");
    return false;
}

// While it lives, answers every modal window that comes up: message boxes are recorded
// and their button pressed; any other dialog is shown to Inspect, which may answer it,
// and is closed if it did not. It polls from a timer because the window exists only
// inside the modal loop of the code under test. Nothing here may fail a test: an early
// return would leave the window open.
class TModalAnswerer {
public:
    std::function<void(QWidget*)> Inspect;
    std::vector<TBoxSeen> Boxes;
    std::vector<QPointer<QWidget>> Dialogs;

    TModalAnswerer()
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }

private:
    void Poll()
    {
        QWidget* Modal = QApplication::activeModalWidget();
        // Answering hides the window at once, so a visible one is always a new showing.
        if (Modal == nullptr || !Modal->isVisible())
            return;
        if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
            const QList<QAbstractButton*> Buttons = Box->buttons();
            Boxes.push_back({Box->windowTitle(), Box->text(), Box->icon(),
                Box->informativeText(), Buttons.size() == 1 && Box->standardButton(Buttons.first()) == QMessageBox::Ok,
                ScreenCursorShape()});
            if (Buttons.isEmpty())
                Box->done(0);
            else
                Buttons.first()->click();
            return;
        }
        Dialogs.emplace_back(Modal);
        if (Inspect)
            Inspect(Modal);
        if (!Modal->isVisible()) // Inspect answered it
            return;
        if (auto* Dialog = qobject_cast<QDialog*>(Modal))
            Dialog->reject();
        else
            Modal->close();
    }

    QTimer FTimer;
};

} // namespace orvanta::test
