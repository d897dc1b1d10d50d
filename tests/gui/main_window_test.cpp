// The main window as a person uses it: choosing a file, computing digests, the
// warning and error boxes, the cursor around the job, the splash and the Info button.

#include "GuiTestSupport.h"

#include "Application.h"
#include "FileDigestJob.h"
#include "ScreenCursor.h"
#include "Unit1.h"
#include "Unit2.h"

#include "engine/HashEngine.h"
#include "platform/Exception.h"
#include "tests/TempDir.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using orvanta::test::ScreenCursorShape;
using orvanta::test::TModalAnswerer;

namespace {

// The window with the job watched: what the window looked like when the job started,
// and, on request, a job that fails with an error nobody expects.
class TWatchedForm : public TForm1 {
public:
    // Keeps what is true only while the job runs. By the time a click returns, the cursor is back
    // and the field is filled, so a test could no longer see either. An empty Cursor means the
    // application had set no cursor of its own at that moment.
    struct TRun {
        std::optional<Qt::CursorShape> Cursor;
        QString HashText;
    };
    // Gains an entry for each call of the job, failed ones included. Tests that expect an exact
    // count clear it right before the press they measure.
    std::vector<TRun> Runs;
    // While this holds a text, every job throws it as an exception; reset it to let the real job
    // run again.
    std::optional<std::string> Raise;

    // The snapshot comes first, so a run that is made to fail still leaves its entry in Runs.
    // Without Raise the call goes on to the real job with the same arguments.
    void ComputeFileDigest(const orvanta::THashEngineClass& EngineClass, std::size_t DigestBytes) override
    {
        Runs.push_back({ScreenCursorShape(), EditHash->text()});
        if (Raise.has_value())
            throw orvanta::Exception(*Raise);
        TForm1::ComputeFileDigest(EngineClass, DigestBytes);
    }
};

// Digests of the three bytes "abc", keyed by the item text of the list.
const std::map<QString, QString> kAbcDigests{
    {"MD4", "A448017AAF21D8525FC10AE87AA6729D"},
    {"MD5", "900150983CD24FB0D6963F7D28E17F72"},
    {"SHA-1", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"SHA-2 (256)", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"SHA-2 (384)",
        "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
    {"SHA-2 (512)",
        "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
        "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
    {"RIPEMD-128", "C14A12199C66E4BA84636B0F69144C77"},
    {"RIPEMD-160", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
    {"TIGER", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"},
};

// Lengths in hex characters, two for each digest byte: SHA-1 has 20 bytes and so 40 characters,
// TIGER has 24 and so 48.
const std::map<QString, int> kDigestLengths{{"MD4", 32}, {"MD5", 32}, {"SHA-1", 40}, {"SHA-2 (256)", 64},
    {"SHA-2 (384)", 96}, {"SHA-2 (512)", 128}, {"RIPEMD-128", 32}, {"RIPEMD-160", 40}, {"TIGER", 48}};

// The order is part of the expectation, because the position is the index in the combo box: MD4 is
// 0 and MD5 is 1. The maps above sort by key and cannot tell that order.
const QStringList kItemTexts{
    "MD4", "MD5", "SHA-1", "SHA-2 (256)", "SHA-2 (384)", "SHA-2 (512)", "RIPEMD-128", "RIPEMD-160", "TIGER"};

// The answer is set before the click because the click handles the whole dialog before it returns.
// The file need not exist; the error cases choose names that cannot be opened.
void ChooseFile(TForm1& Form, const std::string& FileName)
{
    TOpenDialog::AcceptNext(QString::fromStdString(FileName));
    Form.SBOpen->click();
}

} // namespace

// The tests share state outside the window: the screen cursor, the AboutBox pointer and the answer
// set for the next open dialog. A test that sets such an answer has to use it up with a click, or
// the next opening would take it.
class TMainWindowTest : public QObject {
    Q_OBJECT

private:
    // At most one window is kept here, and the references that ShownForm() hands out live only as
    // long as it does.
    std::unique_ptr<TWatchedForm> FForm;
    std::unique_ptr<orvanta::TTempDir> FDir;

    // A second call in the same test builds the new window before the old one is destroyed, and
    // then every reference to the old one dangles. Loops must take the returned reference anew
    // each time.
    TWatchedForm& ShownForm()
    {
        FForm = std::make_unique<TWatchedForm>();
        FForm->show();
        return *FForm;
    }

private slots:
    // Qt Test runs this once, before the first test, so the application is prepared before any
    // window is built.
    void initTestCase() { orvanta::PrepareApplication(); }

    // Each test function gets a new folder, so equal file names in different tests do not meet.
    void init() { FDir = std::make_unique<orvanta::TTempDir>(); }

    // Qt Test calls this after a failed test too, so a cursor left behind by one failure cannot
    // spoil the cursor checks of the next test. The window goes before the folder its chosen file
    // lies in.
    void cleanup()
    {
        FForm.reset();
        FDir.reset();
        orvanta::SetDefaultScreenCursor();
    }

    void startsWithMd4AndEmptyFieldsUnderTheSplash()
    {
        // Started before the window exists, so the measured time includes the whole life of the
        // splash timer, and the lower limit checked at the end holds even if building the window
        // is slow.
        QElapsedTimer Clock;
        Clock.start();
        TWatchedForm& Form = ShownForm();

        QStringList Items;
        for (int I = 0; I < Form.CBoxHash->count(); ++I)
            Items << Form.CBoxHash->itemText(I);
        QCOMPARE(Items, kItemTexts);
        QCOMPARE(Form.CBoxHash->currentIndex(), 0);
        QCOMPARE(Form.CBoxHash->currentText(), QString("MD4"));
        QVERIFY(!Form.CBoxHash->isEditable());
        QVERIFY(Form.EditFile->text().isEmpty());
        QVERIFY(Form.EditHash->text().isEmpty());
        QVERIFY(Form.OpenDialog1.FileName().isEmpty());

        // The splash: a frameless window above the others, kept by nobody.
        const QList<TAboutBox*> Boxes = Form.findChildren<TAboutBox*>();
        QCOMPARE(Boxes.size(), 1);
        // A QPointer turns null when its object is deleted, which lets the test tell a deleted
        // splash from a hidden one.
        QPointer<TAboutBox> Splash = Boxes.first();
        QVERIFY(Splash->isVisible());
        QVERIFY(Splash->isWindow());
        QVERIFY(Splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(Splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(Splash->Timer1->isActive());
        QCOMPARE(Splash->Timer1->interval(), 1500);
        // The splash is not stored in AboutBox; that pointer stays null until the Info button
        // makes its own box.
        QVERIFY(AboutBox.isNull());

        // Gone, not just hidden, after its first timer event; never before it.
        QTRY_VERIFY_WITH_TIMEOUT(Splash.isNull(), 20000);
        // Accepts anything from 1450 ms, since a timer may fire slightly early. The upper limit
        // above is generous so that a busy machine does not fail the test.
        QVERIFY(Clock.elapsed() >= 1500 - 50);
        QVERIFY(Form.findChildren<TAboutBox*>().isEmpty());
    }

    void windowIsFixedCentredAndLaidOut()
    {
        TWatchedForm& Form = ShownForm();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));

        QCOMPARE(Form.windowTitle(), QString("Orvanta"));
        QCOMPARE(Form.size(), QSize(404, 134));
        QCOMPARE(Form.minimumSize(), QSize(404, 134));
        QCOMPARE(Form.maximumSize(), QSize(404, 134));
        // With equal minimum and maximum sizes, Qt clamps the request for 600 by 300 back to 404
        // by 134.
        Form.resize(600, 300);
        QCOMPARE(Form.size(), QSize(404, 134));
        QVERIFY(!Form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(Form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(Form.windowFlags().testFlag(Qt::WindowSystemMenuHint));
        // Centred when placed; the frame added around it later may shift it by its width.
        const QPoint ScreenCentre = Form.screen()->availableGeometry().center();
        const QRect Frame = Form.frameGeometry();
        // Half of what the frame adds, plus one pixel for rounding. A frame 8 pixels wider than
        // the window allows 8 / 2 + 1 = 5 pixels of shift; with no frame only the rounding pixel
        // is left.
        QVERIFY(std::abs(Form.geometry().center().x() - ScreenCentre.x()) <= (Frame.width() - Form.width()) / 2 + 1);
        QVERIFY(std::abs(Form.geometry().center().y() - ScreenCentre.y()) <= (Frame.height() - Form.height()) / 2 + 1);

        // Geometry is relative to Parent, not to the window: the file field at (3, 14) is measured
        // from the corner of its group box.
        struct Placed {
            QWidget* Control;
            QWidget* Parent;
            QRect Geometry;
        };
        const Placed Layout[] = {
            {Form.GroupBox1, &Form, {2, 0, 370, 41}},
            {Form.EditFile, Form.GroupBox1, {3, 14, 361, 21}},
            {Form.SBOpen, &Form, {374, 10, 28, 28}},
            {Form.GroupBox3, &Form, {2, 42, 399, 41}},
            {Form.EditHash, Form.GroupBox3, {3, 14, 390, 20}},
            {Form.GroupBox2, &Form, {2, 85, 111, 45}},
            {Form.CBoxHash, Form.GroupBox2, {3, 16, 105, 23}},
            {Form.SBHash, &Form, {120, 90, 42, 42}},
            {Form.SBInfo, &Form, {362, 90, 38, 38}},
        };
        for (const Placed& P : Layout) {
            QCOMPARE(P.Control->parentWidget(), P.Parent);
            QCOMPARE(P.Control->geometry(), P.Geometry);
            // The control must lie wholly inside its parent, or part of it would be cut off. The
            // file field ends at 3 + 361 = 364 across and 14 + 21 = 35 down, within a box of 370
            // by 41.
            QVERIFY2(P.Parent->rect().contains(P.Control->geometry()), qPrintable(P.Control->objectName()));
        }

        struct Captioned {
            QGroupBox* Box;
            QString Caption;
        };
        // The spaces around the captions belong to the expected text.
        for (const Captioned& C : {Captioned{Form.GroupBox1, " File "}, Captioned{Form.GroupBox2, " Algorithm "},
                 Captioned{Form.GroupBox3, " Hash "}}) {
            QCOMPARE(C.Box->title(), C.Caption);
            QCOMPARE(C.Box->font().family(), QString("Arial"));
            // pixelSize() gives -1 for a font set in points, so this also checks that the size was
            // set in pixels and does not grow with the screen's resolution.
            QCOMPARE(C.Box->font().pixelSize(), 12);
            QVERIFY(C.Box->font().bold());
        }
        QCOMPARE(Form.GroupBox3->toolTip(), QString(" Upper Case Chars Set"));

        struct Button {
            QToolButton* Control;
            QString Hint;
            QSize Picture;
        };
        for (const Button& B : {Button{Form.SBOpen, "Open File", {16, 16}}, Button{Form.SBHash, "Calculate Hash", {21, 32}},
                 Button{Form.SBInfo, "Info", {32, 32}}}) {
            QCOMPARE(B.Control->toolTip(), B.Hint);
            QVERIFY(B.Control->text().isEmpty());
            QCOMPARE(B.Control->focusPolicy(), Qt::TabFocus); // the keyboard's, never the mouse's
            QCOMPARE(B.Control->iconSize(), B.Picture);
            // The bottom-left colour of the picture is see-through.
            const QImage Picture = B.Control->icon().pixmap(B.Picture).toImage();
            // QIcon does not enlarge a picture to fill a request, so a smaller one in the icon
            // would show up here.
            QCOMPARE(Picture.size(), B.Picture);
            // Image rows count from the top, so the last row is the bottom one.
            QCOMPARE(Picture.pixelColor(0, Picture.height() - 1).alpha(), 0);
            int Opaque = 0;
            for (int Y = 0; Y < Picture.height(); ++Y)
                for (int X = 0; X < Picture.width(); ++X)
                    Opaque += Picture.pixelColor(X, Y).alpha() > 0 ? 1 : 0;
            // Guards against a blank picture, or one whose transparent colour swallowed most of
            // it. For 16 by 16 the limit is 256 / 3 = 85, so at least 86 pixels must show.
            QVERIFY(Opaque > Picture.width() * Picture.height() / 3);
        }
        QVERIFY(Form.SBInfo->autoRaise());
        QVERIFY(!Form.SBOpen->autoRaise() && !Form.SBHash->autoRaise());

        // Read-only fields, which Tab reaches so the keyboard can read them again.
        struct Field {
            QLineEdit* Control;
            int PixelSize;
            QColor Base, Text;
        };
        for (const Field& F : {Field{Form.EditFile, 12, Qt::white, Qt::black},
                 Field{Form.EditHash, 11, Qt::black, QColor(0, 255, 0)}}) {
            QVERIFY(F.Control->isReadOnly());
            // StrongFocus takes both Tab and a mouse click, so a person can still select and copy
            // the text of a read-only field.
            QCOMPARE(F.Control->focusPolicy(), Qt::StrongFocus);
            QCOMPARE(F.Control->font().family(), QString("Arial"));
            QCOMPARE(F.Control->font().pixelSize(), F.PixelSize);
            QVERIFY(!F.Control->font().bold());
            QCOMPARE(F.Control->palette().color(QPalette::Base), F.Base);
            QCOMPARE(F.Control->palette().color(QPalette::Text), F.Text);
            // What is drawn, not only what the palette says: a style sheet on the field
            // would paint over the palette's colours.
            const QImage Drawn = F.Control->grab().toImage();
            // Neither field holds text yet, so a point near the right edge at half height, inside
            // the border, shows plain background.
            QCOMPARE(QColor(Drawn.pixel(Drawn.width() - 4, Drawn.height() / 2)), F.Base);
        }
        QVERIFY(Form.CBoxHash->focusPolicy() & Qt::TabFocus);
        QCOMPARE(Form.CBoxHash->font().pixelSize(), 12);
        QCOMPARE(Form.CBoxHash->palette().color(QPalette::Button), QColor(Qt::white));

        // The window font: the old 8-point face falls back to a face with Arial's metrics.
        QCOMPARE(Form.font().family(), QString("MS Sans Serif"));
        QCOMPARE(Form.font().pixelSize(), 11);
        // font() only repeats the family asked for; QFontInfo names the face the system really
        // chose. Comparing it with what Arial resolves to works even where Arial itself is
        // replaced by another face.
        QCOMPARE(QFontInfo(Form.font()).family(), QFontInfo(QFont("Arial")).family());
        QVERIFY(!Form.windowIcon().isNull());
        QVERIFY(Form.windowIcon().availableSizes().contains(QSize(16, 16)));
        QVERIFY(Form.windowIcon().availableSizes().contains(QSize(32, 32)));
    }

    void layoutEnginesBelongToTheWindowAndReportTheirClasses()
    {
        TWatchedForm& Form = ShownForm();
        // HashSize counts bits, unlike the digest tables above: Tiger's 192 bits are 24 bytes,
        // shown as 48 characters.
        struct Component {
            orvanta::THashEngine* Engine;
            const char* Name;
            int Id;
            const char* Algorithm;
            int HashSize;
        };
        const Component Components[] = {
            {Form.Hash_md41, "Hash_md41", 17, "MD4", 128},
            {Form.Hash_md51, "Hash_md51", 16, "MD5", 128},
            {Form.Hash_ripemd1281, "Hash_ripemd1281", 27, "RipeMD-128", 128},
            {Form.Hash_ripemd1601, "Hash_ripemd1601", 10, "RipeMD-160", 160},
            {Form.Hash_sha11, "Hash_sha11", 2, "SHA1", 160},
            {Form.Hash_sha2561, "Hash_sha2561", 28, "SHA256", 256},
            {Form.Hash_sha3841, "Hash_sha3841", 29, "SHA384", 384},
            {Form.Hash_sha5121, "Hash_sha5121", 30, "SHA512", 512},
            {Form.Hash_tiger1, "Hash_tiger1", 18, "Tiger", 192},
        };
        for (const Component& C : Components) {
            QVERIFY(C.Engine != nullptr);
            QCOMPARE(C.Engine->Owner(), &Form.Components());
            QCOMPARE(C.Engine->Name(), std::string(C.Name));
            QCOMPARE(C.Engine->Id(), C.Id);
            QCOMPARE(C.Engine->Algorithm(), std::string(C.Algorithm));
            QCOMPARE(C.Engine->HashSize(), C.HashSize);
            // No digest has been computed yet, so an engine that already holds state would have
            // been started by building the window.
            QVERIFY(!C.Engine->IsInitialized());
        }
        // Every engine the list can run has its component in the layout, and only those.
        QCOMPARE(std::size(Components), orvanta::AlgorithmChoices().size());
        // Together with the owner check in the loop, the equal count proves that the window starts
        // with these components and no others.
        QCOMPARE(Form.Components().ComponentCount(), static_cast<int>(std::size(Components)));
    }

    void computeBeforeAnyFileOnlyWarns()
    {
        TWatchedForm& Form = ShownForm();
        // A marker in the field tells an untouched field from a cleared one; an empty field would
        // look the same either way.
        Form.EditHash->setText("earlier text");
        // Has to exist before the click, because a modal box holds the click until someone answers
        // it.
        TModalAnswerer Answerer;
        Form.SBHash->click();

        QVERIFY(ShowedOneBox(Answerer.Boxes, QString("Warning"), QString("Open first the file !"), QMessageBox::Warning));
        // No cursor was set when the box appeared, so the refusal comes before the hourglass and
        // before any job.
        QVERIFY(!Answerer.Boxes[0].Cursor.has_value());
        QVERIFY(Form.Runs.empty());
        QCOMPARE(Form.EditHash->text(), QString("earlier text"));
        QVERIFY(!ScreenCursorShape().has_value());
    }

    void acceptingAFileShowsItAndClearsTheDigestCancelKeepsBoth()
    {
        TWatchedForm& Form = ShownForm();
        const std::string First = FDir->Write("first.bin", "abc");
        const std::string Second = FDir->Write("second", "abcd");

        ChooseFile(Form, First);
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(First));
        Form.SBHash->click();
        const QString Digest = Form.EditHash->text();
        QCOMPARE(Digest, kAbcDigests.at("MD4"));

        TOpenDialog::CancelNext();
        Form.SBOpen->click();
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(First));
        QCOMPARE(Form.EditHash->text(), Digest);
        // The dialog keeps its earlier name as well, and the next opening starts from it.
        QCOMPARE(Form.OpenDialog1.FileName(), QString::fromStdString(First));

        ChooseFile(Form, First); // the same file again still clears the digest
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(First));
        QVERIFY(Form.EditHash->text().isEmpty());

        Form.SBHash->click();
        ChooseFile(Form, Second);
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(Second));
        QVERIFY(Form.EditHash->text().isEmpty());
    }

    // No answer is set in advance here, so the click opens a true file dialog and Inspect works it
    // from inside while the click is still waiting.
    void theRealOpenDialogOffersEveryFile()
    {
        TWatchedForm& Form = ShownForm();
        const std::string NoDot = FDir->Write("README", "abc");

        TModalAnswerer Answerer;
        QStringList Filters;
        // Starts with a value the test does not expect, so the check of the mode fails if Inspect
        // never ran.
        QFileDialog::FileMode Mode = QFileDialog::Directory;
        QString StartFolder;
        bool NoDotOffered = false;
        Answerer.Inspect = [&](QWidget* Modal) {
            auto* Dialog = qobject_cast<QFileDialog*>(Modal);
            if (Dialog == nullptr)
                return;
            Filters = Dialog->nameFilters();
            Mode = Dialog->fileMode();
            StartFolder = Dialog->directory().absolutePath();
            // The name is empty only during the first opening. The second one has already recorded
            // its start folder above and must not type a name, since it is meant to be cancelled.
            if (!Form.OpenDialog1.FileName().isEmpty())
                return; // a later opening: the answerer cancels it

            // Is the file without a dot listed, and can it be picked?
            const QString Folder = QString::fromStdString(FDir->Path(""));
            Dialog->setDirectory(Folder);
            if (const auto* Files = Dialog->findChild<QFileSystemModel*>()) {
                // The model reads a folder in the background, so the rows arrive later. If none
                // come within five seconds the loop finds nothing, NoDotOffered stays false and
                // the test fails there.
                const QModelIndex FolderIndex = Files->index(Folder);
                (void)QTest::qWaitFor([&] { return Files->rowCount(FolderIndex) > 0; }, 5000);
                for (int Row = 0; Row < Files->rowCount(FolderIndex); ++Row) {
                    const QModelIndex File = Files->index(Row, 0, FolderIndex);
                    // A name filter can either hide a file or show it greyed out, so the file must
                    // be both listed and enabled.
                    if (Files->fileName(File) == "README")
                        NoDotOffered = Files->flags(File).testFlag(Qt::ItemIsEnabled);
                }
            }
            // As a person does: type the name and press Enter.
            if (auto* Name = Dialog->findChild<QLineEdit*>("fileNameEdit")) {
                QTest::keyClicks(Name, QString::fromStdString(NoDot));
                QTest::keyClick(Name, Qt::Key_Return);
            }
        };
        Form.SBOpen->click();
        QCOMPARE(Answerer.Dialogs.size(), std::size_t{1});
        QCOMPARE(Filters, QStringList{"All Files (*)"});
        QVERIFY(NoDotOffered); // a name without a dot is a file like any other
        QCOMPARE(Mode, QFileDialog::ExistingFile);
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(NoDot));

        // Opened again, it starts where the chosen file is; closing it changes nothing.
        Form.SBHash->click();
        Form.SBOpen->click();
        QCOMPARE(Answerer.Dialogs.size(), std::size_t{2});
        // StartFolder was overwritten by the second opening, so this is where that one began. The
        // first had been sent to the folder by the test itself.
        QCOMPARE(StartFolder, QFileInfo(QString::fromStdString(NoDot)).absolutePath());
        QCOMPARE(Form.EditFile->text(), QString::fromStdString(NoDot));
        // The list was never touched, so the digest is that of its first row, MD4.
        QCOMPARE(Form.EditHash->text(), kAbcDigests.at("MD4"));
    }

    void everyRowGivesItsDigest()
    {
        TWatchedForm& Form = ShownForm();
        ChooseFile(Form, FDir->Write("abc", "abc"));

        const auto Rows = orvanta::AlgorithmChoices();
        QVERIFY(Rows.size() >= 2);
        QString Previous;
        for (std::size_t I = 0; I < Rows.size(); ++I) {
            // The item text is passed with its length, so the conversion does not rely on a
            // terminating zero.
            const QString Item = QString::fromUtf8(Rows[I].ItemText.data(), static_cast<qsizetype>(Rows[I].ItemText.size()));
            QCOMPARE(Form.CBoxHash->itemText(static_cast<int>(I)), Item);
            Form.CBoxHash->setCurrentIndex(static_cast<int>(I));
            // Taken anew for each row because runs leave their engines behind. It is also the
            // index of the engine the next run adds: with 9 components before the press, the new
            // one is number 9 and the count becomes 10.
            const int EnginesBefore = Form.Components().ComponentCount();
            Form.Runs.clear();

            Form.SBHash->click();
            const QString Digest = Form.EditHash->text();
            QCOMPARE(Digest, kAbcDigests.at(Item));
            QCOMPARE(Digest.size(), kDigestLengths.at(Item));
            // Ties the text to the table the window works from: a row with 20 digest bytes must
            // give 40 characters.
            QCOMPARE(Digest.size(), static_cast<qsizetype>(2 * Rows[I].DigestBytes));
            QVERIFY(Digest != Previous); // the new row's text replaced the last one

            // The job ran under the hourglass with the field cleared; the cursor is back.
            QCOMPARE(Form.Runs.size(), std::size_t{1});
            QCOMPARE(Form.Runs[0].Cursor, std::optional(Qt::WaitCursor));
            QVERIFY(Form.Runs[0].HashText.isEmpty());
            QVERIFY(!ScreenCursorShape().has_value());
            // The run's engine stays with the window, wiped.
            QCOMPARE(Form.Components().ComponentCount(), EnginesBefore + 1);
            // The cast gives null if the added component is not a hash engine.
            auto* Engine = dynamic_cast<orvanta::THashEngine*>(Form.Components().Components(EnginesBefore));
            QVERIFY(Engine != nullptr);
            QVERIFY(!Engine->IsInitialized());

            // A second press on the same file must give the same digest, so nothing of the first
            // run may leak into the next.
            Form.SBHash->click();
            QCOMPARE(Form.EditHash->text(), Digest);
            Previous = Digest;
        }
    }

    void aRowWithoutAnEngineRunsNothing()
    {
        TWatchedForm& Form = ShownForm();
        ChooseFile(Form, FDir->Write("abc", "abc"));
        Form.SBHash->click();
        QVERIFY(!Form.EditHash->text().isEmpty());

        // Besides the empty selection, this collects rows past the end of the algorithm table.
        // When list and table are equally long the loop adds none and only -1 is tried.
        QList<int> Indexes{-1}; // no item selected
        for (auto I = static_cast<int>(orvanta::AlgorithmChoices().size()); I < Form.CBoxHash->count(); ++I)
            Indexes << I;
        for (const int Index : Indexes) {
            Form.CBoxHash->setCurrentIndex(Index);
            Form.Runs.clear();
            TModalAnswerer Answerer;
            Form.SBHash->click();
            QVERIFY(Form.Runs.empty());
            QVERIFY(Answerer.Boxes.empty());
            QVERIFY(Form.EditHash->text().isEmpty());
            QVERIFY(!ScreenCursorShape().has_value());
        }
    }

    void aFileThatCannotBeOpenedGivesTheErrorBox()
    {
        // Prepare makes the obstacle and returns the name to choose. What it must keep alive
        // during the press, such as a lock, goes into the second argument.
        struct Case {
            const char* What;
            std::function<std::string(orvanta::TTempDir&, std::unique_ptr<orvanta::TLockHolder>&)> Prepare;
        };
        const Case Cases[] = {
            {"deleted after it was chosen",
                [](orvanta::TTempDir& Dir, auto&) { return Dir.Path("gone"); }},
            {"a directory",
                [](orvanta::TTempDir& Dir, auto&) {
                    std::filesystem::create_directory(Dir.Path("folder"));
                    return Dir.Path("folder");
                }},
            {"held by another process",
                [](orvanta::TTempDir& Dir, std::unique_ptr<orvanta::TLockHolder>& Holder) {
                    const std::string Name = Dir.Write("held", "abc");
                    Holder = std::make_unique<orvanta::TLockHolder>(Name);
                    return Name;
                }},
        };
        for (const Case& C : Cases) {
            // Each case starts with a new window and a successful digest, so the failure is seen
            // on a window known to work.
            TWatchedForm& Form = ShownForm();
            ChooseFile(Form, FDir->Write("abc", "abc"));
            Form.SBHash->click();
            QVERIFY(!Form.EditHash->text().isEmpty());

            // Declared inside the loop so that the lock lasts through the press and ends with its
            // case, before cleanup() removes the folder.
            std::unique_ptr<orvanta::TLockHolder> Holder;
            const std::string Name = C.Prepare(*FDir, Holder);
            ChooseFile(Form, Name);
            // Choosing the file has already emptied the field, so without this text the later
            // check could not show that the press clears it.
            Form.EditHash->setText("stale"); // the press must clear it
            TModalAnswerer Answerer;
            Form.SBHash->click();

            QVERIFY2(ShowedOneBox(Answerer.Boxes, QString("Error"), QString("Unable to open file"), QMessageBox::Critical), C.What);
            QCOMPARE(Answerer.Boxes[0].Cursor, std::optional(Qt::WaitCursor)); // still inside the job
            QVERIFY2(Form.EditHash->text().isEmpty(), C.What);
            QCOMPARE(Form.EditFile->text(), QString::fromStdString(Name));
            QVERIFY(!ScreenCursorShape().has_value());
        }
    }

    void aKernelFileGivesTheDigestOfWhatItDelivers()
    {
        // Kernel attribute files announce a size of a whole page and deliver a few bytes;
        // the window digests what they deliver, as md5sum does.
        const QString Short = "/sys/devices/system/cpu/online";
        QFile Probe(Short);
        if (!Probe.open(QIODevice::ReadOnly))
            QSKIP("no kernel attribute file here");
        // Reads until the file delivers no more instead of trusting its announced size, so the
        // expected digest covers just the bytes received.
        const QByteArray Delivered = Probe.readAll();

        TWatchedForm& Form = ShownForm();
        Form.CBoxHash->setCurrentIndex(1); // MD5
        ChooseFile(Form, Short.toStdString());
        TModalAnswerer Answerer;
        Form.SBHash->click();

        QVERIFY(Answerer.Boxes.empty());
        // toHex() writes small letters and the window shows capitals, hence toUpper().
        QCOMPARE(Form.EditHash->text(),
            QString(QCryptographicHash::hash(Delivered, QCryptographicHash::Md5).toHex().toUpper()));
        QVERIFY(!ScreenCursorShape().has_value());
    }

    void anErrorEscapingTheJobStillRestoresTheCursor()
    {
        TWatchedForm& Form = ShownForm();
        ChooseFile(Form, FDir->Write("abc", "abc"));
        Form.Raise = "The disk went away";
        TModalAnswerer Answerer;
        Form.SBHash->click();

        QCOMPARE(Form.Runs.size(), std::size_t{1});
        QCOMPARE(Form.Runs[0].Cursor, std::optional(Qt::WaitCursor));
        // The default handler reports the message, with the cursor already back.
        QCOMPARE(Answerer.Boxes.size(), std::size_t{1});
        QCOMPARE(Answerer.Boxes[0].Title, QString("Orvanta"));
        QCOMPARE(Answerer.Boxes[0].Text, QString("The disk went away"));
        QCOMPARE(Answerer.Boxes[0].Icon, QMessageBox::Critical);
        // Unlike the box for a file that cannot be opened, which appears inside the job under the
        // hourglass, this one opens after the error has left the job and the cursor has been
        // restored.
        QVERIFY(!Answerer.Boxes[0].Cursor.has_value());
        QVERIFY(!ScreenCursorShape().has_value());
        QVERIFY(Form.EditHash->text().isEmpty());

        // The window goes on working.
        Form.Raise.reset();
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), kAbcDigests.at("MD4"));
    }

    void infoShowsOneLastingInstanceThatIsNotTheSplash()
    {
        TWatchedForm& Form = ShownForm();
        // Looked up before the Info button is pressed, while the splash is the only box of its
        // kind. The splash may be deleted by its timer during the test, and the QPointer then
        // turns null instead of dangling.
        const QPointer<TAboutBox> Splash = Form.findChild<TAboutBox*>();
        QVERIFY(!Splash.isNull());

        // These values are copied while the box is open, because it is closed again by the time
        // the click returns.
        struct Seen {
            QWidget* Window;
            bool IsSplash;
            bool Modal;
            bool Frameless;
            bool TimerOn;
            QString Title;
        };
        std::vector<Seen> Shown;
        TModalAnswerer Answerer;
        Answerer.Inspect = [&](QWidget* Modal) {
            auto* Box = qobject_cast<TAboutBox*>(Modal);
            if (Box == nullptr)
                return;
            Shown.push_back({Box, !Splash.isNull() && Splash.data() == Box, Box->isModal(),
                Box->windowFlags().testFlag(Qt::FramelessWindowHint), Box->Timer1->isActive(), Box->windowTitle()});
        };
        Form.SBInfo->click();
        Form.SBInfo->click();

        QCOMPARE(Shown.size(), std::size_t{2});
        // The same address both times shows that the second press reused the first box, and the
        // next check that AboutBox points to it.
        QCOMPARE(Shown[0].Window, Shown[1].Window);
        QCOMPARE(Shown[0].Window, static_cast<QWidget*>(AboutBox.data()));
        for (const Seen& S : Shown) {
            QVERIFY(!S.IsSplash);
            QVERIFY(S.Modal);
            QVERIFY(!S.Frameless);
            QVERIFY(!S.TimerOn);
            QCOMPARE(S.Title, QString("Information"));
        }
        // Closing only hid the box: the pointer is still valid, which is what allows it to be
        // shown again.
        QVERIFY(!AboutBox->isVisible());

        // It lasts as long as the window that made it.
        FForm.reset();
        // Form and the window pointers in Shown dangle from here on, so only AboutBox, which
        // clears itself when its box is deleted, may still be looked at.
        QVERIFY(AboutBox.isNull());
    }
};

// Supplies main(), which creates the application object and then runs the private slots as tests
// in the order they are declared.
QTEST_MAIN(TMainWindowTest)
#include "main_window_test.moc"
