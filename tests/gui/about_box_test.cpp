// The information window: its layout, the splash it turns into, the modal Info dialog,
// and its two links with the hand cursor.

#include "GuiTestSupport.h"

#include "Application.h"
#include "MakerInfo.h"
#include "ScreenCursor.h"
#include "Unit2.h"

#include <QDesktopServices>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using orvanta::test::ScreenCursorShape;
using orvanta::test::TModalAnswerer;

// Stands in for the desktop's handlers of web and mail links.
class TLinkCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, which ClicksOpen relies on: the web link at index 0, the mail link
    // at index 1.
    QList<QUrl> Opened;

    // URL handlers belong to the whole process, so while a catcher lives no click starts a browser
    // or a mail program. Both web schemes are taken, so it does not matter which one the address
    // uses.
    TLinkCatcher()
    {
        for (const char* Scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(Scheme, this, "Open");
    }
    ~TLinkCatcher() override
    {
        for (const char* Scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(Scheme);
    }

public slots:
    // Has to be a slot taking one QUrl, because setUrlHandler finds it at run time by the name
    // "Open".
    void Open(const QUrl& Url) { Opened << Url; }
};

class TAboutBoxTest : public QObject {
    Q_OBJECT

private:
    // The owner stands for the main window, which makes both instances.
    std::unique_ptr<QWidget> FOwner;

    // The parent owns the box, so tests never delete it. A splash that frees itself earlier leaves
    // the parent's list of children, and so is not deleted twice.
    TAboutBox* MakeBox() { return new TAboutBox(FOwner.get()); }

    // By default a failed comparison in here returns from this helper alone: the test is marked as
    // failed, but its caller runs on.
    static void ClicksOpen(TAboutBox& Box)
    {
        TLinkCatcher Catcher;
        QTest::mouseClick(Box.Labelurl, Qt::LeftButton);
        QTest::mouseClick(Box.Labelmail, Qt::LeftButton);
        // Guards the indexing below: on any other count the macro returns before Opened[0] or
        // Opened[1] is read.
        QCOMPARE(Catcher.Opened.size(), 2);
        QCOMPARE(Catcher.Opened[0], QUrl(orvanta::maker::kWeb));
        // The link must open exactly what the reader sees. The comparison is of whole strings, so
        // even an added trailing slash would fail.
        QCOMPARE(Catcher.Opened[0].toString(), Box.Labelurl->text());
        QCOMPARE(Catcher.Opened[1].toString(), QString("mailto:") + orvanta::maker::kMail);
        QCOMPARE(Catcher.Opened[1].toString(), "mailto:" + Box.Labelmail->text());
    }

private slots:
    void initTestCase() { orvanta::PrepareApplication(); }
    void init() { FOwner = std::make_unique<QWidget>(); }
    // Runs after a failed test too. The box goes with its owner, then the cursor is reset, so a
    // hand left by one test cannot upset the next.
    void cleanup()
    {
        FOwner.reset();
        orvanta::SetDefaultScreenCursor();
    }

    void laidOutAsDesignedAndNotShown()
    {
        TAboutBox* Box = MakeBox();
        QVERIFY(!Box->isVisible());
        QVERIFY(Box->isWindow());
        QCOMPARE(Box->windowTitle(), QString("Information"));
        QCOMPARE(Box->size(), QSize(462, 191));
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(Box->minimumSize(), Box->maximumSize());
        const Qt::WindowFlags Flags = Box->windowFlags();
        QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(Box->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!Box->Timer1->isActive());
        QCOMPARE(Box->Timer1->interval(), 1500);

        QCOMPARE(Box->Image1->geometry(), QRect(4, 2, 186, 156));
        const QImage Picture = Box->Image1->pixmap().toImage();
        QCOMPARE(Picture.size(), QSize(186, 156));
        QCOMPARE(Picture.pixelColor(0, Picture.height() - 1).alpha(), 0); // white shows the form through
        QVERIFY(Picture.pixelColor(Picture.width() / 2, Picture.height() / 2).alpha() > 0);

        // What one label must look like. Position is the label's top left corner within its
        // parent, and PixelSize is the font's height setting, not the label's.
        struct Text {
            QLabel* Label;
            QString Content;
            QPoint Position;
            int PixelSize;
            bool Bold;
            bool Underline;
            QColor Colour;
        };
        const QColor Black(Qt::black), Blue(0, 0, 255);
        const Text Texts[] = {
            {Box->Label1, "Orvanta", {200, 0}, 24, true, false, Black},
            {Box->Label6, "Version 1.0", {200, 35}, 13, true, false, Black},
            {Box->Label7, "Contact information :", {200, 59}, 13, false, false, Black},
            {Box->Labelurl, orvanta::maker::kWeb, {200, 85}, 12, false, true, Blue},
            {Box->Labelmail, orvanta::maker::kMail, {200, 104}, 12, false, true, Blue},
            {Box->Label4, orvanta::maker::kCompany, {200, 133}, 11, false, false, Black},
            {Box->Label2, orvanta::maker::kStreet, {200, 146}, 11, false, false, Black},
            {Box->Label3, orvanta::maker::kCity, {200, 159}, 11, false, false, Black},
            {Box->Label5, orvanta::maker::kCopyright, {2, 171}, 11, false, false, Black},
        };
        for (const Text& T : Texts) {
            QCOMPARE(T.Label->text(), T.Content);
            QCOMPARE(T.Label->pos(), T.Position);
            QCOMPARE(T.Label->font().family(), QString("Arial"));
            // pixelSize() gives -1 for a font set in points, so this also proves that the size was
            // set in pixels and does not vary with the screen's resolution.
            QCOMPARE(T.Label->font().pixelSize(), T.PixelSize);
            QCOMPARE(T.Label->font().bold(), T.Bold);
            QCOMPARE(T.Label->font().underline(), T.Underline);
            QCOMPARE(T.Label->palette().color(QPalette::WindowText), T.Colour);
            // Sized to the text, so none is cut.
            QVERIFY(T.Label->width() >= T.Label->sizeHint().width() || T.Label->wordWrap());
            QVERIFY(T.Label->height() >= T.Label->sizeHint().height() || T.Label->wordWrap());
        }
        // Label1 wraps and so is let off the size checks above. Its width is pinned instead: from
        // x = 200 it ends at 456, inside the 462 of the box.
        QVERIFY(Box->Label1->wordWrap());
        QCOMPARE(Box->Label1->width(), 256);
    }

    void splashIsFramelessOnTopAndFreesItselfOnItsTimer()
    {
        TAboutBox* Box = MakeBox();
        // Turns null when the box is destroyed. Once the timer has been started, only this pointer
        // may be used, as Box may dangle.
        const QPointer<TAboutBox> Splash = Box;
        Box->ShowAsSplash();

        QVERIFY(Box->isVisible());
        QVERIFY(!Box->isModal());
        QVERIFY(Box->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(Box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!Box->Timer1->isActive()); // the caller starts it
        QCOMPARE(Box->width(), 462);
        // The frame is gone and the outer height is 30 pixels less than the framed
        // dialog's; every line of the panel still shows.
        QVERIFY(Box->height() > 191 - 30);
        // Together the two bounds accept heights from 162 to 220, leaving room for differences in
        // how the frame is counted.
        QVERIFY(Box->height() < 191 + 30);
        for (const QLabel* Label : Box->findChildren<QLabel*>())
            QVERIFY(Box->rect().contains(Label->geometry()));
        // Halving an even size rounds, so the centres may differ by a pixel each way: 1 across
        // plus 1 down gives the 2 allowed.
        const QPoint ScreenCentre = Box->screen()->availableGeometry().center();
        QVERIFY((Box->geometry().center() - ScreenCentre).manhattanLength() <= 2);

        ClicksOpen(*Box); // the links work on the splash too

        Box->Timer1->start();
        // Runs the event loop while it waits, which the timer needs in order to fire. It ends as
        // soon as the box is gone; 20 seconds is only the limit for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(Splash.isNull(), 20000);
    }

    void infoDialogIsModalAndStaysUntilClosed()
    {
        TAboutBox* Box = MakeBox();
        // Noted while the dialog is up and compared after it has closed, since a failed QCOMPARE
        // inside the lambda would leave only the lambda.
        struct Seen {
            bool Modal;
            bool Framed;
            bool TimerOn;
            QSize Size;
        };
        std::vector<Seen> Shown;
        TModalAnswerer Answerer;
        // Called while ShowModal blocks. The wait of 1700 ms outlasts the timer's 1500 ms, so a
        // timer started by mistake would have fired before the state is noted.
        Answerer.Inspect = [&](QWidget* Modal) {
            if (Modal != Box)
                return;
            // Past the splash's interval it is still up: its timer stays off.
            QTest::qWait(1700);
            Shown.push_back({Box->isModal() && Box->isVisible(), !Box->windowFlags().testFlag(Qt::FramelessWindowHint),
                Box->Timer1->isActive(), Box->size()});
        };
        // Shown twice to prove that closing only hides the box: had it been freed, the second call
        // and the last check would use a dead object.
        Box->ShowModal();
        Box->ShowModal();
        // Without this count, an Inspect that never ran would leave Shown empty and the loop below
        // would pass without checking anything.
        QCOMPARE(Shown.size(), std::size_t{2});
        for (const Seen& S : Shown) {
            QVERIFY(S.Modal);
            QVERIFY(S.Framed);
            QVERIFY(!S.TimerOn);
            QCOMPARE(S.Size, QSize(462, 191));
        }
        QVERIFY(!Box->isVisible());
    }

    void linksOpenTheConfiguredTargets()
    {
        TAboutBox* Box = MakeBox();
        Box->show();
        QVERIFY(QTest::qWaitForWindowExposed(Box));
        ClicksOpen(*Box);
    }

    void handCursorOverEitherLink()
    {
        TAboutBox* Box = MakeBox();
        Box->show();
        QVERIFY(QTest::qWaitForWindowExposed(Box));
        // The casts give the braced list a single element type.
        for (QLabel* Link : {static_cast<QLabel*>(Box->Labelurl), static_cast<QLabel*>(Box->Labelmail)}) {
            // Starts away from the links, so that the next move really enters one. Label7's
            // geometry is in the box's coordinates, while the link's rect is in its own.
            QTest::mouseMove(Box, Box->Label7->geometry().center());
            // Polled, because the cursor may change only once the move has been processed. No
            // value means that no cursor shape is set for the whole screen.
            QTRY_VERIFY(!ScreenCursorShape().has_value());
            QTest::mouseMove(Link, Link->rect().center());
            QTRY_COMPARE(ScreenCursorShape(), std::optional(Qt::PointingHandCursor));
            QTest::mouseMove(Box, Box->Label7->geometry().center());
            QTRY_VERIFY(!ScreenCursorShape().has_value());
        }
    }
};

QTEST_MAIN(TAboutBoxTest)
#include "about_box_test.moc"
