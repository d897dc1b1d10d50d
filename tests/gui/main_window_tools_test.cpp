// What the main window offers around its layout, as a person uses it: the keyboard,
// screen-reader names, the hash field's menu, comparing with the clipboard, dropping a
// file and the file given on the command line.

#include "GuiTestSupport.h"

#include "Application.h"
#include "ScreenCursor.h"
#include "Unit1.h"
#include "Unit2.h"

#include "tests/TempDir.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

using orvanta::test::TModalAnswerer;

namespace {

const QString kMd4OfAbc = "A448017AAF21D8525FC10AE87AA6729D";
const QString kMd5OfAbc = "900150983CD24FB0D6963F7D28E17F72";
const QString kSha256OfAbc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
constexpr int kMd5Row = 1;
constexpr int kSha256Row = 3;

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

QStringList ActionTexts(const QMenu& Menu)
{
    QStringList Texts;
    for (const QAction* Action : Menu.actions())
        if (!Action->isSeparator())
            Texts << Action->text();
    return Texts;
}

QAction* ActionCalled(const QMenu& Menu, const QString& Text)
{
    for (QAction* Action : Menu.actions())
        if (Action->text() == Text)
            return Action;
    return nullptr;
}

// A key pressed as a person presses it: on the window in front. A message box that has
// just closed may have left no window active on the offscreen platform.
void Press(QWidget* Target, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    Target->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(Target->window()))
        qWarning("the window did not become active");
    QTest::keyClick(Target, Key, Modifiers);
}

// A drag that enters the window at a point over the hash field and is dropped there, as
// the window system delivers one. Whether the window took the drop.
bool Drop(TForm1& Form, QMimeData& Data)
{
    const QPoint At = Form.EditHash->mapTo(&Form, QPoint(10, 10));
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Enter);
    if (!Enter.isAccepted())
        return false;
    QDropEvent Dropped(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Dropped);
    return Dropped.isAccepted();
}

} // namespace

class TMainWindowToolsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> FForm;
    std::unique_ptr<orvanta::TTempDir> FDir;

    TForm1& ActiveForm()
    {
        FForm = std::make_unique<TForm1>();
        FForm->show();
        FForm->activateWindow();
        if (!QTest::qWaitForWindowActive(FForm.get()))
            qWarning("the window did not become active");
        return *FForm;
    }

    TForm1& FormWithAbc(int Row)
    {
        TForm1& Form = ActiveForm();
        Form.ChooseFile(QString::fromStdString(FDir->Write("abc.txt", "abc")));
        Form.CBoxHash->setCurrentIndex(Row);
        return Form;
    }

    // Each digest run makes one engine owned by the window.
    static int Runs(TForm1& Form) { return Form.Components().ComponentCount(); }

private slots:
    void initTestCase() { orvanta::PrepareApplication(); }
    void init()
    {
        FDir = std::make_unique<orvanta::TTempDir>();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        FForm.reset();
        FDir.reset();
        orvanta::SetDefaultScreenCursor();
    }

    void screenReadersHearAWindowNamedControlsAndShortcuts()
    {
        TForm1& Form = ActiveForm();
        QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(&Form);
        QVERIFY(Window != nullptr);
        QCOMPARE(Window->role(), QAccessible::Window);
        QCOMPARE(Window->text(QAccessible::Name), QString("Orvanta"));

        struct TNamed {
            QWidget* Control;
            QString Name;
            QString Description;
        };
        for (const TNamed& N : {TNamed{Form.SBOpen, "Open File", "Open File (Ctrl+O)"},
                 TNamed{Form.SBHash, "Calculate Hash", "Calculate Hash (F5)"}, TNamed{Form.SBInfo, "Info", "Info (F1)"},
                 TNamed{Form.EditFile, "File", {}}, TNamed{Form.EditHash, "Hash", {}}}) {
            QAccessibleInterface* Control = QAccessible::queryAccessibleInterface(N.Control);
            QVERIFY(Control != nullptr);
            QCOMPARE(Control->text(QAccessible::Name), N.Name);
            if (N.Description.isEmpty())
                continue;
            QCOMPARE(Control->text(QAccessible::Description), N.Description);
            // The tooltip that comes up names the shortcut too; the hint stays as laid out.
            const QPoint Inside(5, 5);
            QHelpEvent Hover(QEvent::ToolTip, Inside, N.Control->mapToGlobal(Inside));
            QApplication::sendEvent(N.Control, &Hover);
            QCOMPARE(QToolTip::text(), N.Description);
            QCOMPARE(N.Control->toolTip(), N.Name);
            QToolTip::hideText();
        }

        // A drop-down list is named by its choice ("MD4") on this platform, as screen
        // readers expect; what it is for comes from the box it sits in, its label.
        QAccessibleInterface* List = QAccessible::queryAccessibleInterface(Form.CBoxHash);
        QCOMPARE(List->role(), QAccessible::ComboBox);
        QCOMPARE(Form.CBoxHash->accessibleName(), QString("Algorithm"));
        QStringList Labels;
        for (const auto& [Label, Relation] : List->relations(QAccessible::Label))
            Labels << Label->text(QAccessible::Name).trimmed();
        QCOMPARE(Labels, QStringList{"Algorithm"});

        QPointer<TAboutBox> Info;
        TModalAnswerer Answerer;
        Answerer.Inspect = [&](QWidget* Modal) { Info = qobject_cast<TAboutBox*>(Modal); };
        Form.SBInfo->click();
        QVERIFY(!Info.isNull());
        QCOMPARE(QAccessible::queryAccessibleInterface(Info.data())->role(), QAccessible::Dialog);
    }

    void everyButtonHasItsKeyAndTheListStaysTheOnlyTabStop()
    {
        TForm1& Form = FormWithAbc(0);

        // Ctrl+O opens the dialog; what it accepts is chosen and clears the digest.
        Form.EditHash->setText("stale");
        const QString Other = QString::fromStdString(FDir->Write("other", "abc"));
        TOpenDialog::AcceptNext(Other);
        Press(&Form, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Form.EditFile->text(), Other);
        QVERIFY(Form.EditHash->text().isEmpty());

        // F5 and Ctrl+Return compute, from the list or from a field with the focus.
        struct TKey {
            QWidget* Focus;
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
        };
        for (const TKey& K : {TKey{Form.CBoxHash, Qt::Key_F5, Qt::NoModifier},
                 TKey{Form.CBoxHash, Qt::Key_Return, Qt::ControlModifier},
                 TKey{Form.EditHash, Qt::Key_F5, Qt::NoModifier}}) {
            K.Focus->setFocus();
            Form.EditHash->clear();
            const int Before = Runs(Form);
            Press(K.Focus, K.Key, K.Modifiers);
            QCOMPARE(Runs(Form), Before + 1);
            QCOMPARE(Form.EditHash->text(), kMd4OfAbc);
            QCOMPARE(Form.CBoxHash->currentIndex(), 0); // Return did not move the list
        }

        // F1 shows the Info dialog.
        int InfoShown = 0;
        {
            TModalAnswerer Answerer;
            Answerer.Inspect = [&](QWidget* Modal) { InfoShown += qobject_cast<TAboutBox*>(Modal) != nullptr ? 1 : 0; };
            Press(&Form, Qt::Key_F1);
        }
        QCOMPARE(InfoShown, 1);

        // Tab goes nowhere else: no button or field takes the focus.
        // With the splash gone, so that the main window holds the activation.
        const auto SplashUp = [&Form] {
            const QList<TAboutBox*> Boxes = Form.findChildren<TAboutBox*>();
            return std::any_of(Boxes.begin(), Boxes.end(), [](const TAboutBox* Box) { return Box->isVisible(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!SplashUp(), 20000);
        Form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        Form.CBoxHash->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.CBoxHash));
        QTest::keyClick(Form.CBoxHash, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.CBoxHash));
    }

    void ctrlCCopiesTheWholeDigestUnlessPartIsSelected()
    {
        TForm1& Form = FormWithAbc(0);
        Press(&Form, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(Clipboard().isEmpty()); // nothing shown, nothing copied

        Form.SBHash->click();
        for (QWidget* Focus : {static_cast<QWidget*>(Form.CBoxHash), static_cast<QWidget*>(Form.EditHash)}) {
            QGuiApplication::clipboard()->clear();
            Focus->setFocus();
            Press(Focus, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(Clipboard(), kMd4OfAbc);
        }
        Form.EditHash->setSelection(0, 8);
        Press(Form.EditHash, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), kMd4OfAbc.left(8));
    }

    void theHashMenuCopiesInEveryForm()
    {
        TForm1& Form = FormWithAbc(kMd5Row);
        {
            const std::unique_ptr<QMenu> Menu(Form.CreateHashMenu());
            QCOMPARE(ActionTexts(*Menu),
                QStringList({"Copy", "Copy in lower case", "Copy as checksum line", "Compare with clipboard", "Select All"}));
            for (const char* Copy : {"Copy", "Copy in lower case", "Copy as checksum line", "Select All"})
                QVERIFY2(!ActionCalled(*Menu, Copy)->isEnabled(), Copy); // nothing to copy yet
            QVERIFY(ActionCalled(*Menu, "Compare with clipboard")->isEnabled());
        }
        Form.SBHash->click();
        // Another algorithm chosen afterwards: the digest shown is still MD5's, and so is
        // its checksum line.
        Form.CBoxHash->setCurrentIndex(0);
        struct TCopy {
            QString Action;
            QString Expected;
        };
        for (const TCopy& C : {TCopy{"Copy", kMd5OfAbc}, TCopy{"Copy in lower case", kMd5OfAbc.toLower()},
                 TCopy{"Copy as checksum line", kMd5OfAbc.toLower() + "  abc.txt"}}) {
            const std::unique_ptr<QMenu> Menu(Form.CreateHashMenu());
            ActionCalled(*Menu, C.Action)->trigger();
            QCOMPARE(Clipboard(), C.Expected);
        }
        Form.SBHash->click(); // now MD4's: the tagged form
        const std::unique_ptr<QMenu> Menu(Form.CreateHashMenu());
        ActionCalled(*Menu, "Copy as checksum line")->trigger();
        QCOMPARE(Clipboard(), "MD4 (abc.txt) = " + kMd4OfAbc.toLower());

        // The menu is what a right click on the field brings up.
        QStringList Popped;
        QTimer::singleShot(50, [&] {
            if (auto* Up = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                Popped = ActionTexts(*Up);
                Up->close();
            }
        });
        emit Form.EditHash->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(Popped, ActionTexts(*Menu));
    }

    void compareWithClipboardGivesOneVerdict()
    {
        struct TCase {
            const char* What;
            QString Clipboard;
            QString Title;
            QString Text;
            QMessageBox::Icon Icon;
        };
        const QString Title = "Compare with clipboard";
        QString LastDigitOff = kSha256OfAbc;
        LastDigitOff.back() = 'E';
        const TCase Cases[] = {
            {"the same digits", kSha256OfAbc, Title, "The digests match", QMessageBox::Information},
            {"lower case in groups",
                "ba7816bf:8f01cfea:414140de:5dae2223-b00361a3 96177a9c b410ff61 f20015ad", Title, "The digests match",
                QMessageBox::Information},
            {"the last digit differs", LastDigitOff, Title, "The digests differ", QMessageBox::Warning},
            {"a checksum file's lines",
                QString(64, '0') + "  abc.txt.asc\n" + kSha256OfAbc.toLower() + "  abc.txt\n" + QString(64, '1')
                    + "  xyz.txt\n",
                Title, "The digests match", QMessageBox::Information},
            {"a checksum file's line that differs",
                kSha256OfAbc.toLower() + "  abc.txt.asc\n" + LastDigitOff + " *abc.txt\n", Title, "The digests differ",
                QMessageBox::Warning},
            {"a tagged line", "SHA256 (abc.txt) = " + kSha256OfAbc.toLower(), Title, "The digests match",
                QMessageBox::Information},
            {"a digest of another length", kMd5OfAbc, Title,
                "The clipboard holds a 32-digit digest: MD4, MD5, RIPEMD-128", QMessageBox::Warning},
            {"a prefix of the digest", kSha256OfAbc.left(63), Title,
                "The clipboard holds 63 hexadecimal digits: no algorithm here gives a digest of that length.",
                QMessageBox::Warning},
            {"no digest at all", "hello", Title, "The clipboard holds no digest.", QMessageBox::Warning},
        };
        for (const TCase& C : Cases) {
            TForm1& Form = FormWithAbc(kSha256Row);
            QGuiApplication::clipboard()->setText(C.Clipboard);
            const int Before = Runs(Form);
            TModalAnswerer Answerer;
            Form.CompareWithClipboard();
            QVERIFY2(ShowedOneBox(Answerer.Boxes, C.Title, C.Text, C.Icon), C.What);
            // It computed first when there was a digest to compare, and only then.
            const bool Verdict = C.Text.startsWith("The digests");
            QCOMPARE(Runs(Form), Before + (Verdict ? 1 : 0));
            QCOMPARE(Form.EditHash->text(), Verdict ? kSha256OfAbc : QString());
            if (!Verdict)
                continue;
            // Both digests, one above the other, with the difference marked.
            const QString Details = Answerer.Boxes[0].Details;
            QVERIFY2(Details.contains("SHA-2 (256) of abc.txt"), qPrintable(Details));
            QVERIFY2(Details.contains("File       BA7816BF 8F01CFEA"), qPrintable(Details));
            QVERIFY2(Details.contains("Clipboard  BA7816BF 8F01CFEA"), qPrintable(Details));
            QCOMPARE(Details.contains('^'), C.Text == "The digests differ");
        }
    }

    void compareComputesOnlyWhatIsNotShownYet()
    {
        TForm1& Form = FormWithAbc(kSha256Row);
        QGuiApplication::clipboard()->setText(kSha256OfAbc);
        TModalAnswerer Answerer;
        Form.SBHash->click();
        const int Computed = Runs(Form);
        Form.CompareWithClipboard(); // the digest shown is the one to compare
        QCOMPARE(Runs(Form), Computed);

        // Another algorithm: its digest is computed first.
        QGuiApplication::clipboard()->setText(kMd5OfAbc.toLower());
        Form.CBoxHash->setCurrentIndex(kMd5Row);
        Press(&Form, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Runs(Form), Computed + 1);
        QCOMPARE(Form.EditHash->text(), kMd5OfAbc);

        // Another file: computed again.
        Form.ChooseFile(QString::fromStdString(FDir->Write("abcd", "abcd")));
        Form.CompareWithClipboard();
        QCOMPARE(Runs(Form), Computed + 2);

        QCOMPARE(Answerer.Boxes.size(), std::size_t{3});
        QCOMPARE(Answerer.Boxes[0].Text, QString("The digests match"));
        QCOMPARE(Answerer.Boxes[1].Text, QString("The digests match"));
        QCOMPARE(Answerer.Boxes[2].Text, QString("The digests differ"));
    }

    void compareWithoutADigestSaysWhySameAsCompute()
    {
        TForm1& Form = ActiveForm();
        QGuiApplication::clipboard()->setText(kMd4OfAbc);
        {
            TModalAnswerer Answerer;
            Form.CompareWithClipboard();
            QVERIFY(ShowedOneBox(Answerer.Boxes, "Warning", "Open first the file !", QMessageBox::Warning));
        }
        Form.ChooseFile(QString::fromStdString(FDir->Path("gone")));
        TModalAnswerer Answerer;
        Form.CompareWithClipboard();
        QVERIFY(ShowedOneBox(Answerer.Boxes, "Error", "Unable to open file", QMessageBox::Critical));
        QVERIFY(Form.EditHash->text().isEmpty());
    }

    void droppingOneFileChoosesItAnythingElseIsRefused()
    {
        TForm1& Form = FormWithAbc(kMd5Row);
        Form.SBHash->click();
        const QString Chosen = Form.EditFile->text();
        QVERIFY(!Form.EditHash->acceptDrops() && !Form.EditFile->acceptDrops()); // they leave drops to the window

        const QString Folder = QString::fromStdString(FDir->Path(""));
        const QUrl Second = QUrl::fromLocalFile(QString::fromStdString(FDir->Write("second", "abcd")));
        const QList<QList<QUrl>> Refused{
            {QUrl::fromLocalFile(Folder)},
            {QUrl::fromLocalFile(Chosen), Second},
            {QUrl("https://www.example.org/abc.txt")},
        };
        for (const QList<QUrl>& Urls : Refused) {
            QMimeData Data;
            Data.setUrls(Urls);
            TModalAnswerer Answerer;
            QVERIFY(!Drop(Form, Data));
            QTRY_COMPARE_WITH_TIMEOUT(Answerer.Boxes.size(), std::size_t{1}, 10000);
            QCOMPARE(Answerer.Boxes[0].Title, QString("Warning"));
            QVERIFY(Answerer.Boxes[0].Text.contains("a single file"));
            QCOMPARE(Form.EditFile->text(), Chosen);
            QCOMPARE(Form.OpenDialog1.FileName(), Chosen);
            QCOMPARE(Form.EditHash->text(), kMd5OfAbc);
        }
        QMimeData Text;
        Text.setText("not a file");
        QVERIFY(!Drop(Form, Text));

        QMimeData One;
        One.setUrls({Second});
        QVERIFY(Drop(Form, One));
        QCOMPARE(Form.EditFile->text(), Second.toLocalFile());
        QVERIFY(Form.EditHash->text().isEmpty());
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), QString("E2FC714C4727EE9395F324CD2E7F331F")); // MD5 of "abcd"
    }

    void aFileFromTheCommandLineIsChosenAsFromTheDialog()
    {
        TForm1& Form = ActiveForm();
        const std::filesystem::path Here = std::filesystem::current_path();
        std::filesystem::current_path(FDir->Path(""));
        FDir->Write("abc.txt", "abc");
        struct TCase {
            std::string Argument;
            QString Digest; // empty: "Unable to open file"
        };
        for (const TCase& C : {TCase{"abc.txt", kMd4OfAbc}, TCase{"missing.iso", {}}}) {
            Form.ChooseFileFromCommandLine(C.Argument);
            const QString Absolute = QString::fromStdString(FDir->Path(C.Argument));
            QCOMPARE(Form.EditFile->text(), Absolute);
            QCOMPARE(Form.OpenDialog1.FileName(), Absolute);
            TModalAnswerer Answerer;
            Form.SBHash->click();
            QCOMPARE(Form.EditHash->text(), C.Digest);
            if (C.Digest.isEmpty())
                QVERIFY(ShowedOneBox(Answerer.Boxes, "Error", "Unable to open file", QMessageBox::Critical));
            else
                QVERIFY(Answerer.Boxes.empty());
        }
        std::filesystem::current_path(Here);
    }

    // The program itself: help and version are printed, mistakes are told with status 2,
    // all before any window, so even without a display.
    void theProgramAnswersItsCommandLineBeforeAnyWindow()
    {
        struct TCase {
            QStringList Arguments;
            int Status;
            QString Output;
            QString Error;
        };
        const TCase Cases[] = {
            {{"--help"}, 0, "Usage: orvanta [FILE]", ""},
            {{"--version"}, 0, "orvanta (Orvanta) 1.0\n", ""},
            {{"a", "b"}, 2, "", "orvanta: one file at a time, not 2\nTry 'orvanta --help' for more information.\n"},
            {{"--frobnicate"}, 2, "", "orvanta: unknown option '--frobnicate'"},
        };
        for (const TCase& C : Cases) {
            QProcess Program;
            QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
            Environment.insert("QT_QPA_PLATFORM", "xcb"); // with no display a window would abort
            Environment.remove("DISPLAY");
            Environment.remove("WAYLAND_DISPLAY");
            Program.setProcessEnvironment(Environment);
            Program.start(ORVANTA_PROGRAM, C.Arguments);
            QVERIFY(Program.waitForFinished(30000));
            QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(Program.exitCode(), C.Status);
            const QString Output = QString::fromUtf8(Program.readAllStandardOutput());
            const QString Error = QString::fromUtf8(Program.readAllStandardError());
            QVERIFY2(C.Output.isEmpty() ? Output.isEmpty() : Output.startsWith(C.Output), qPrintable(Output));
            QVERIFY2(C.Error.isEmpty() ? Error.isEmpty() : Error.startsWith(C.Error), qPrintable(Error));
        }
    }
};

QTEST_MAIN(TMainWindowToolsTest)
#include "main_window_tools_test.moc"
