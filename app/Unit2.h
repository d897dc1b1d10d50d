#pragma once

// The information window: product name, version, the maker's details with a web link
// and a mail link, and the product picture. One instance serves as the start-up splash,
// another as the Info dialog.

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QTimer;

// A label the user can click, which reports the mouse entering and leaving it.
// A link of the information window: opened by a click, or from the keyboard (it is a
// Tab stop; Enter or Space opens it); screen readers are told it is a link.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString& Text, QWidget* Parent = nullptr);

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Lays the window out; it is not shown and its timer is off.
    explicit TAboutBox(QWidget* Owner);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label6;
    QLabel* Label7;
    TLinkLabel* Labelurl;
    TLinkLabel* Labelmail;
    QLabel* Label4;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
    QTimer* Timer1;

    // Turns this instance into the start-up splash and shows it: no frame, above every
    // other window, and painted before the caller goes on. The caller starts Timer1.
    void ShowAsSplash();
    // Shows the window as the modal Info dialog, centred on the screen.
    void ShowModal();

    void LabelurlClick();
    void LabelmailClick();
    void LabelurlMouseEnter();
    void LabelurlMouseLeave();
    void LabelmailMouseEnter();
    void LabelmailMouseLeave();
    void Timer1Timer();

private:
    void CentreOnScreen();
    int FrameHeight() const;
};

// The Info dialog: empty until the Info button is first pressed, then the same instance
// for the rest of the run.
extern QPointer<TAboutBox> AboutBox;
