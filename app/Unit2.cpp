/*
 * Lays out the information window in code at fixed pixel positions and shows it either as a splash
 * or as a modal dialog. The link labels turn mouse and key events into signals, and the window
 * answers these by opening the link or changing the screen cursor. The timer's timeout closes the
 * window and deletes it, so an instance whose timer is started must live on the heap and not be
 * used afterwards.
 */
#include "Unit2.h"

#include "Application.h"
#include "MakerInfo.h"
#include "Pictures.h"
#include "ScreenCursor.h"

#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>

// A QPointer becomes null by itself when the dialog is destroyed, for instance along with its
// owner, so it never dangles.
QPointer<TAboutBox> AboutBox;

TLinkLabel::TLinkLabel(const QString& Text, QWidget* Parent)
    : QLabel(Text, Parent)
{
    // A QLabel takes no focus by default; without this the key handler and the focus frame would
    // never come into play.
    setFocusPolicy(Qt::StrongFocus);
}

void TLinkLabel::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Space) {
        emit clicked();
        // The key stops here. Other keys go on to QLabel, which leaves them to the dialog, so
        // Escape still closes it.
        return;
    }
    QLabel::keyPressEvent(Event);
}

// The focus shows as the style's focus frame around the text.
void TLinkLabel::paintEvent(QPaintEvent* Event)
{
    QLabel::paintEvent(Event);
    if (!hasFocus())
        return;
    QStylePainter Painter(this);
    QStyleOptionFocusRect Option;
    Option.initFrom(this);
    Painter.drawPrimitive(QStyle::PE_FrameFocusRect, Option);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    QLabel::mouseReleaseEvent(Event);
    // The label that got the press also gets the release, even with the pointer moved off it; such
    // a release does not count as a click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        emit clicked();
}

void TLinkLabel::enterEvent(QEnterEvent* Event)
{
    QLabel::enterEvent(Event);
    emit mouseEntered();
}

void TLinkLabel::leaveEvent(QEvent* Event)
{
    QLabel::leaveEvent(Event);
    emit mouseLeft();
}

namespace {

constexpr int kClientWidth = 462;
constexpr int kClientHeight = 191;
constexpr int kSplashInterval = 1500; // ms
// What the splash sheds of the dialog's outer height: about the title bar and frame.
constexpr int kSplashShorterBy = 30;

// Filled by position: {12, false, true, LinkBlue} is a blue underlined text 12 pixels high, {11} a
// plain black one.
struct TLabelStyle {
    int PixelSize;
    bool Bold = false;
    bool Underline = false;
    QColor Colour = Qt::black;
};

// A label that sizes itself to its text, as the window's labels do.
template <class TLabel = QLabel>
TLabel* MakeLabel(QWidget* Parent, const QString& Text, int Left, int Top, const TLabelStyle& Style)
{
    auto* Label = new TLabel(Text, Parent);
    QFont Font("Arial");
    // Pixels rather than points, so that the text keeps its proportion to the fixed coordinates of
    // the layout.
    Font.setPixelSize(Style.PixelSize);
    Font.setBold(Style.Bold);
    Font.setUnderline(Style.Underline);
    Label->setFont(Font);
    QPalette Colours = Label->palette();
    Colours.setColor(QPalette::WindowText, Style.Colour);
    Label->setPalette(Colours);
    Label->move(Left, Top);
    // Comes after the font is set, since the size of the text depends on it.
    Label->adjustSize();
    return Label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* Owner)
    : QDialog(Owner,
          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowCloseButtonHint)
{
    using namespace orvanta;

    setWindowTitle("Information");
    setFixedSize(kClientWidth, kClientHeight);
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, Qt::white);
    setPalette(Colours);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setGeometry(4, 2, 186, 156);
    Image1->setPixmap(TransparentPicture(":/pictures/product.png"));

    Label1 = MakeLabel(this, kApplicationTitle, 200, 0, {24, true});
    // Wrapping must be on before heightForWidth is asked, or the height would be that of a single
    // line. The label then ends at 200 + 256 = 456, inside the client width of 462.
    Label1->setWordWrap(true);
    Label1->setGeometry(200, 0, 256, Label1->heightForWidth(256));
    Label6 = MakeLabel(this, "Version 1.0", 200, 35, {13, true});
    Label7 = MakeLabel(this, "Contact information :", 200, 59, {13});
    const QColor LinkBlue(0, 0, 255);
    Labelurl = MakeLabel<TLinkLabel>(this, QString::fromUtf8(maker::kWeb), 200, 85, {12, false, true, LinkBlue});
    Labelmail = MakeLabel<TLinkLabel>(this, QString::fromUtf8(maker::kMail), 200, 104, {12, false, true, LinkBlue});
    Label4 = MakeLabel(this, QString::fromUtf8(maker::kCompany), 200, 133, {11});
    Label2 = MakeLabel(this, QString::fromUtf8(maker::kStreet), 200, 146, {11});
    Label3 = MakeLabel(this, QString::fromUtf8(maker::kCity), 200, 159, {11});
    Label5 = MakeLabel(this, QString::fromUtf8(maker::kCopyright), 2, 171, {11});

    Timer1 = new QTimer(this);
    Timer1->setInterval(kSplashInterval);

    connect(Labelurl, &TLinkLabel::clicked, this, [this] { RunHandler(this, [this] { LabelurlClick(); }); });
    connect(Labelurl, &TLinkLabel::mouseEntered, this, [this] { RunHandler(this, [this] { LabelurlMouseEnter(); }); });
    connect(Labelurl, &TLinkLabel::mouseLeft, this, [this] { RunHandler(this, [this] { LabelurlMouseLeave(); }); });
    connect(Labelmail, &TLinkLabel::clicked, this, [this] { RunHandler(this, [this] { LabelmailClick(); }); });
    connect(Labelmail, &TLinkLabel::mouseEntered, this, [this] { RunHandler(this, [this] { LabelmailMouseEnter(); }); });
    connect(Labelmail, &TLinkLabel::mouseLeft, this, [this] { RunHandler(this, [this] { LabelmailMouseLeave(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler(this, [this] { Timer1Timer(); }); });
}

void TAboutBox::ShowAsSplash()
{
    // Taken before the flags and the fixed size change, while height() is still the dialog's own.
    const int OuterHeight = height() + FrameHeight();
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // With a frame height of 28, say, the splash is 191 + 28 - 30 = 189 high.
    setFixedSize(width(), OuterHeight - kSplashShorterBy);
    CentreOnScreen();
    show();
    // show() leaves painting to the event loop; repaint() draws at once.
    repaint();
}

void TAboutBox::ShowModal()
{
    CentreOnScreen();
    // Returns once the dialog is closed. Closing only hides it, so the same instance can be shown
    // again.
    exec();
}

// The link handlers hand the link to the desktop's handler and do not look at the
// outcome: with no handler, nothing happens.
void TAboutBox::LabelurlClick()
{
    // The label's text is also the link's target; fromUserInput adds a scheme when the text has
    // none.
    QDesktopServices::openUrl(QUrl::fromUserInput(Labelurl->text()));
}

void TAboutBox::LabelmailClick()
{
    QDesktopServices::openUrl(QUrl("mailto:" + Labelmail->text(), QUrl::TolerantMode));
}

void TAboutBox::LabelurlMouseEnter()
{
    orvanta::SetScreenCursor(Qt::PointingHandCursor);
}

void TAboutBox::LabelurlMouseLeave()
{
    orvanta::SetDefaultScreenCursor();
}

void TAboutBox::LabelmailMouseEnter()
{
    orvanta::SetScreenCursor(Qt::PointingHandCursor);
}

void TAboutBox::LabelmailMouseLeave()
{
    orvanta::SetDefaultScreenCursor();
}

void TAboutBox::Timer1Timer()
{
    close();
    // Deletion waits for the event loop, because this runs inside a signal of Timer1, which the
    // window owns.
    deleteLater();
}

void TAboutBox::CentreOnScreen()
{
    const QScreen* Screen = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (Screen == nullptr)
        return;
    // On an available area of 1920 x 1040 at the origin, a 462 x 191 window moves to (959 - 230,
    // 519 - 95) = (729, 424). The frame is not counted in rect().
    move(Screen->availableGeometry().center() - rect().center());
}

// The title bar and frame around the client area: what the window system gave the
// window once it was framed; before that, what the style draws for one.
int TAboutBox::FrameHeight() const
{
    // Zero until the window system has framed the window, which leads to the style's figures
    // below.
    const int Framed = frameGeometry().height() - height();
    if (Framed > 0)
        return Framed;
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this)
        + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}
