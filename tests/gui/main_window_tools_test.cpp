// What the main window offers around its layout, as a person uses it: the keyboard,
// screen-reader names, the hash field's menu, comparing with the clipboard, dropping a
// file and the file given on the command line.

#include "GuiTestSupport.h"

#include "Application.h"
#include "FolderListWindow.h"
#include "ScreenCursor.h"
#include "Unit1.h"
#include "Unit2.h"

#include "engine/Registry.h"
#include "tests/TempDir.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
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
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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
// Whether the window takes the drag while it enters and hovers, and the action it
// answers with.
std::optional<Qt::DropAction> Hover(TForm1& Form, QMimeData& Data, Qt::DropActions Offered = Qt::CopyAction)
{
    const QPoint At = Form.EditHash->mapTo(&Form, QPoint(10, 10));
    QDragEnterEvent Enter(At, Offered, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Enter);
    QDragMoveEvent Move(At + QPoint(1, 1), Offered, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Move);
    if (Enter.isAccepted() != Move.isAccepted() || !Enter.isAccepted())
        return std::nullopt;
    return Move.dropAction();
}

// Drops Data as a drag that offers Offered would, after hovering. Whether the window
// took it.
bool Drop(TForm1& Form, QMimeData& Data, Qt::DropActions Offered = Qt::CopyAction)
{
    if (!Hover(Form, Data, Offered))
        return false;
    const QPoint At = Form.EditHash->mapTo(&Form, QPoint(10, 10));
    QDropEvent Dropped(QPointF(At), Offered, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Dropped);
    return Dropped.isAccepted() && Dropped.dropAction() != Qt::MoveAction;
}

// A refused drag let go over the window: the desktop sends no drop, only a leave, with
// the pointer still there.
void LetGo(TForm1& Form, QMimeData& Data)
{
    QVERIFY(!Hover(Form, Data));
    QCursor::setPos(Form.mapToGlobal(Form.rect().center()));
    QDragLeaveEvent Leave;
    QApplication::sendEvent(Form.windowHandle(), &Leave);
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

    // How many engines give a digest of Bytes bytes: what an untagged digest of that
    // length may mean, every one of them computed in its one read.
    static int OfLength(std::size_t Bytes)
    {
        const auto All = orvanta::Engines();
        return static_cast<int>(
            std::count_if(All.begin(), All.end(), [Bytes](const orvanta::TEngineEntry& E) { return E.DigestBytes == Bytes; }));
    }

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

    void everyButtonHasItsKeyAndTabReachesEveryControl()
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

        // Tab reaches every control in reading order and comes round to the list; Shift+Tab
        // goes back. With the splash gone, so that the main window holds the activation.
        const auto SplashUp = [&Form] {
            const QList<TAboutBox*> Boxes = Form.findChildren<TAboutBox*>();
            return std::any_of(Boxes.begin(), Boxes.end(), [](const TAboutBox* Box) { return Box->isVisible(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!SplashUp(), 20000);
        Form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        Form.CBoxHash->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.CBoxHash));
        const QList<QWidget*> Order{Form.SBHash, Form.EditHash, Form.SBInfo, Form.EditFile, Form.SBOpen, Form.CBoxHash};
        for (QWidget* Next : Order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.SBOpen));
        // Space on a button that has the focus presses it: Open File, answered by a cancel.
        TOpenDialog::CancelNext();
        const QString Chosen = Form.EditFile->text();
        QTest::keyClick(Form.SBOpen, Qt::Key_Space);
        QCOMPARE(Form.EditFile->text(), Chosen);
        // A click leaves the focus where it was: the mouse sees no change.
        Form.CBoxHash->setFocus();
        QTest::mouseClick(Form.SBHash, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget() == Form.SBHash, false);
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
                QStringList({"Copy", "Copy in lower case", "Copy as checksum line", "Compare with clipboard",
                    "Save checksum file\u2026", "Check a checksum list\u2026", "Make a checksum list of a folder\u2026",
                    "Select All"}));
            for (const char* Copy : {"Copy", "Copy in lower case", "Copy as checksum line", "Save checksum file\u2026", "Select All"})
                QVERIFY2(!ActionCalled(*Menu, Copy)->isEnabled(), Copy); // nothing to copy yet
            QVERIFY(ActionCalled(*Menu, "Compare with clipboard")->isEnabled());
            QVERIFY(ActionCalled(*Menu, "Make a checksum list of a folder\u2026")->isEnabled());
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
            // It computed first when there was a digest to compare, and only then: every
            // algorithm of the length, or the one a tag names.
            const bool Verdict = C.Text.startsWith("The digests");
            const bool Tagged = C.Clipboard.startsWith("SHA256 (");
            QCOMPARE(Runs(Form), Before + (Verdict ? (Tagged ? 1 : OfLength(32)) : 0));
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
        int Computed = Runs(Form);
        Form.CompareWithClipboard(); // the digest shown is not computed again, the others of its length are
        QCOMPARE(Runs(Form), Computed + OfLength(32) - 1);
        Computed = Runs(Form);

        // A 32-digit digest: the three algorithms of that length, in one read.
        QGuiApplication::clipboard()->setText(kMd5OfAbc.toLower());
        Form.CBoxHash->setCurrentIndex(kMd5Row);
        Press(&Form, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Runs(Form), Computed + 3);
        QCOMPARE(Form.EditHash->text(), kMd5OfAbc);
        Form.CompareWithClipboard(); // all three known now
        QCOMPARE(Runs(Form), Computed + 3);

        // Another file: computed again.
        Form.ChooseFile(QString::fromStdString(FDir->Write("abcd", "abcd")));
        Form.CompareWithClipboard();
        QCOMPARE(Runs(Form), Computed + 6);

        QCOMPARE(Answerer.Boxes.size(), std::size_t{4});
        QCOMPARE(Answerer.Boxes[0].Text, QString("The digests match"));
        QCOMPARE(Answerer.Boxes[1].Text, QString("The digests match"));
        QCOMPARE(Answerer.Boxes[2].Text, QString("The digests match"));
        QCOMPARE(Answerer.Boxes[3].Text, QString("The digests differ"));
        QVERIFY(Answerer.Boxes[3].Details.contains("None of MD4, MD5, RIPEMD-128 gives this digest."));
    }

    // The pasted digest decides which algorithms to try, not the list; the list follows
    // the one that matched, so no digest is ever shown under another algorithm's name.
    void compareDecidesByThePastedDigest()
    {
        const QString Md5OneOff = kMd5OfAbc.left(31) + "3";
        struct TCase {
            const char* What;
            int ListRow;
            QString Clipboard;
            QString Verdict;
            int Engines; // made for the one read
            int ShownRow;
            QString Shown;
        };
        const TCase Cases[] = {
            {"MD5 with MD4 chosen", 0, kMd5OfAbc, "The digests match", 3, kMd5Row, kMd5OfAbc},
            {"RIPEMD-128 with MD5 chosen", kMd5Row, "c14a12199c66e4ba84636b0f69144c77", "The digests match", 3, 6,
                "C14A12199C66E4BA84636B0F69144C77"},
            {"SHA-1 with RIPEMD-160 chosen", 7, "a9993e364706816aba3e25717850c26c9cd0d89d", "The digests match", 2, 2,
                "A9993E364706816ABA3E25717850C26C9CD0D89D"},
            {"a label narrows to its algorithm", 0, "SHA256: " + kSha256OfAbc.toLower(), "The digests match", 1,
                kSha256Row, kSha256OfAbc},
            {"a tagged line of MD4 with MD5 chosen", kMd5Row, "MD4 (abc.txt) = " + kMd4OfAbc, "The digests match", 1, 0,
                kMd4OfAbc},
            {"one digit off: every candidate tried, the list stays", 0, Md5OneOff, "The digests differ", 3, 0,
                kMd4OfAbc},
            {"one digit off, the list on another length", kSha256Row, Md5OneOff, "The digests differ", 3, 0,
                kMd4OfAbc},
        };
        for (const TCase& C : Cases) {
            TForm1& Form = FormWithAbc(C.ListRow);
            QGuiApplication::clipboard()->setText(C.Clipboard);
            const int Before = Runs(Form);
            TModalAnswerer Answerer;
            Form.CompareWithClipboard();
            QCOMPARE(Answerer.Boxes.size(), std::size_t{1});
            QVERIFY2(Answerer.Boxes[0].Text == C.Verdict, C.What);
            QVERIFY2(Runs(Form) == Before + C.Engines, C.What);
            QVERIFY2(Form.CBoxHash->currentIndex() == C.ShownRow, C.What);
            QVERIFY2(Form.EditHash->text() == C.Shown, C.What);
            // The verdict names the algorithm of the digest shown.
            const QString Named = Form.CBoxHash->currentText() + " of abc.txt";
            QVERIFY2(Answerer.Boxes[0].Details.contains(Named), qPrintable(Answerer.Boxes[0].Details));
            QVERIFY2(Form.EditHash->toolTip().endsWith(Named), qPrintable(Form.EditHash->toolTip()));
        }
    }

    // A digest remembered from an earlier read is no verdict on a file rewritten since.
    // A BLAKE2b line from a PKGBUILD or b2sums: as long as SHA-512's, judged under
    // BLAKE2b; the field shows BLAKE2b's digest with its name, and the list, which does
    // not offer BLAKE2b, stays where it was.
    void aMatchUnderAnAlgorithmOutsideTheListIsNamed()
    {
        const QString Blake2b = "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923";
        for (const QString& Pasted : {"b2sums=('" + Blake2b + "')", Blake2b + "  abc.txt", "BLAKE2b (abc.txt) = " + Blake2b}) {
            TForm1& Form = FormWithAbc(kSha256Row);
            QGuiApplication::clipboard()->setText(Pasted);
            TModalAnswerer Answerer;
            Form.CompareWithClipboard();
            QVERIFY2(ShowedOneBox(Answerer.Boxes, "Compare with clipboard", "The digests match", QMessageBox::Information),
                qPrintable(Pasted));
            QCOMPARE(Form.CBoxHash->currentIndex(), kSha256Row);
            QCOMPARE(Form.EditHash->text(), Blake2b.toUpper());
            QVERIFY2(Form.EditHash->accessibleDescription().endsWith("BLAKE2b of abc.txt"),
                qPrintable(Form.EditHash->accessibleDescription()));
            QVERIFY(Answerer.Boxes[0].Details.contains("BLAKE2b of abc.txt"));
        }
    }

    void aRewrittenFileIsReadAgain()
    {
        TForm1& Form = FormWithAbc(kSha256Row);
        TModalAnswerer Answerer;
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), kSha256OfAbc);
        const int Computed = Runs(Form);
        // Same size, same name: only the content and the times differ.
        FDir->Write("abc.txt", "abd");
        QGuiApplication::clipboard()->setText(kSha256OfAbc);
        Form.CompareWithClipboard();
        QCOMPARE(Runs(Form), Computed + OfLength(32)); // SHA-256 again too: the file changed
        QCOMPARE(Answerer.Boxes.size(), std::size_t{1});
        QCOMPARE(Answerer.Boxes[0].Text, QString("The digests differ"));
        QVERIFY(Form.EditHash->text() != kSha256OfAbc);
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
            {QUrl::fromLocalFile(Chosen), Second},
            {QUrl("https://www.example.org/abc.txt")},
        };
        for (const QList<QUrl>& Urls : Refused) {
            QMimeData Data;
            Data.setUrls(Urls);
            TModalAnswerer Answerer;
            LetGo(Form, Data); // the cursor said so while it hovered
            QTRY_COMPARE_WITH_TIMEOUT(Answerer.Boxes.size(), std::size_t{1}, 10000);
            QCOMPARE(Answerer.Boxes[0].Title, QString("Warning"));
            QVERIFY(Answerer.Boxes[0].Text.contains("not several files"));
            QCOMPARE(Form.EditFile->text(), Chosen);
            QCOMPARE(Form.OpenDialog1.FileName(), Chosen);
            QCOMPARE(Form.EditHash->text(), kMd5OfAbc);
        }
        // A folder is taken while it hovers (what it is is asked once it is dropped, off
        // the window's thread) and opens the window that makes its list; the file and its
        // digest stay.
        {
            QMimeData Data;
            Data.setUrls({QUrl::fromLocalFile(Folder)});
            TModalAnswerer Answerer;
            QVERIFY(Drop(Form, Data));
            orvanta::TFolderListWindow* Window = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((Window = Form.findChild<orvanta::TFolderListWindow*>()) != nullptr, 10000);
            QCOMPARE(Window->EditFolder->text(), Folder);
            QCOMPARE(Window->windowTitle(), QString("Make a checksum list of this folder"));
            QVERIFY(Answerer.Boxes.empty());
            QCOMPARE(Form.EditFile->text(), Chosen);
            QCOMPARE(Form.EditHash->text(), kMd5OfAbc);
            delete Window;
        }
        QMimeData Text;
        Text.setText("not a file");
        QVERIFY(!Hover(Form, Text));

        QMimeData One;
        One.setUrls({Second});
        // Taken as a copy, or a link, never moved: a source may delete what it moved.
        QCOMPARE(Hover(Form, One, Qt::CopyAction | Qt::MoveAction), std::optional(Qt::CopyAction));
        QCOMPARE(Hover(Form, One, Qt::LinkAction | Qt::MoveAction), std::optional(Qt::LinkAction));
        QCOMPARE(Hover(Form, One, Qt::MoveAction), std::nullopt);
        QVERIFY(!Drop(Form, One, Qt::MoveAction));
        {
            // Let go after a move-only drag: told that it offered only a move.
            TModalAnswerer Answerer;
            QVERIFY(!Hover(Form, One, Qt::MoveAction));
            QCursor::setPos(Form.mapToGlobal(Form.rect().center()));
            QDragLeaveEvent Leave;
            QApplication::sendEvent(Form.windowHandle(), &Leave);
            QTRY_COMPARE_WITH_TIMEOUT(Answerer.Boxes.size(), std::size_t{1}, 10000);
            QVERIFY2(Answerer.Boxes[0].Text.startsWith("The drag offered only to move the file."),
                qPrintable(Answerer.Boxes[0].Text));
        }
        QCOMPARE(Form.EditFile->text(), Chosen);
        QVERIFY(Drop(Form, One, Qt::CopyAction | Qt::MoveAction));
        QTRY_COMPARE(Form.EditFile->text(), Second.toLocalFile());
        QVERIFY(Form.EditHash->text().isEmpty());
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), QString("E2FC714C4727EE9395F324CD2E7F331F")); // MD5 of "abcd"

        // A name that is not UTF-8, as a file manager sends it: percent-encoded bytes.
        FDir->Write("caf\xe9.bin", "abc");
        QMimeData Latin1;
        Latin1.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(FDir->Path("")).toPercentEncoding("/")
            + "/caf%E9.bin")});
        QVERIFY(Drop(Form, Latin1));
        QTRY_COMPARE(Form.EditFile->text(), QString::fromUtf8(FDir->Path("caf\xe9.bin")));
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), kMd5OfAbc);
    }

    void aFileFromTheCommandLineIsChosenAsFromTheDialog()
    {
        TForm1& Form = ActiveForm();
        const std::filesystem::path Here = std::filesystem::current_path();
        std::filesystem::current_path(FDir->Path(""));
        FDir->Write("abc.txt", "abc");
        // A Latin-1 name, which is not UTF-8: shown with a replacement character, opened
        // by its own bytes.
        FDir->Write("caf\xe9.txt", "abc");
        struct TCase {
            std::string Argument;
            QString Digest; // empty: "Unable to open file"
        };
        for (const TCase& C : {TCase{"abc.txt", kMd4OfAbc}, TCase{"caf\xe9.txt", kMd4OfAbc}, TCase{"missing.iso", {}}}) {
            TModalAnswerer Answerer;
            Form.ChooseFileFromCommandLine(C.Argument);
            // Looked at off the window's thread, then chosen; a file that cannot be opened
            // is chosen all the same, and why is told at once in a window already shown.
            const QString Absolute = QString::fromUtf8(FDir->Path(C.Argument));
            QTRY_COMPARE(Form.EditFile->text(), Absolute);
            QCOMPARE(Form.OpenDialog1.FileName(), Absolute);
            if (C.Digest.isEmpty()) {
                QTRY_VERIFY(ShowedOneBox(Answerer.Boxes, "Error", "Unable to open file", QMessageBox::Critical));
                Answerer.Boxes.clear();
            }
            Form.SBHash->click();
            QCOMPARE(Form.EditHash->text(), C.Digest);
            if (C.Digest.isEmpty())
                QVERIFY(ShowedOneBox(Answerer.Boxes, "Error", "Unable to open file", QMessageBox::Critical));
            else
                QVERIFY(Answerer.Boxes.empty());
        }
        std::filesystem::current_path(Here);
    }

    // A checksum list beside the file: offered in the menu, compared as a paste of it
    // would be, and what it says of a computed digest goes into the field's description.
    void aChecksumListBesideTheFileIsOfferedAndTold()
    {
        FDir->Write("SHA256SUMS", kSha256OfAbc.toLower().toStdString() + "  abc.txt\n"
            + std::string(64, '0') + "  other.iso\n");
        TForm1& Form = FormWithAbc(kSha256Row);
        const auto Offered = [&Form] {
            const std::unique_ptr<QMenu> Menu(Form.CreateHashMenu());
            for (const QAction* Action : Menu->actions())
                if (Action->text() == "Compare with SHA256SUMS")
                    return true;
            return false;
        };
        QTRY_VERIFY(Offered());
        {
            TModalAnswerer Answerer;
            Press(&Form, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(ShowedOneBox(Answerer.Boxes, "Compare with SHA256SUMS", "The digests match", QMessageBox::Information));
        }
        Form.SBHash->click();
        QCOMPARE(Form.EditHash->text(), kSha256OfAbc);
        QTRY_VERIFY(Form.EditHash->accessibleDescription().endsWith("SHA256SUMS beside it: the digests match"));
        QCOMPARE(Form.EditHash->toolTip(), Form.EditHash->accessibleDescription());

        // The list says otherwise once the file changes: told after the next compute.
        FDir->Write("abc.txt", "abd");
        Form.SBHash->click();
        QTRY_VERIFY(Form.EditHash->accessibleDescription().endsWith("SHA256SUMS beside it: the digests differ"));

        // Another algorithm than the list's: the list says nothing of it.
        Form.CBoxHash->setCurrentIndex(kMd5Row);
        Form.SBHash->click();
        QTest::qWait(200);
        QVERIFY(!Form.EditHash->accessibleDescription().contains("beside it"));

        // A file with no list beside it: nothing changes.
        Form.ChooseFile(QString::fromStdString(FDir->Write("lonely.bin", "abc")));
        QTest::qWait(200);
        QVERIFY(!Offered());
    }

    // After a compute the digest field has the focus, so a screen reader reads the
    // digest; its menu opens from the keyboard and Escape goes back to the list.
    void theDigestTakesTheFocusAndItsMenuTheKeyboard()
    {
        TForm1& Form = FormWithAbc(5); // SHA-2 (512)
        Form.CBoxHash->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.CBoxHash));
        Press(Form.CBoxHash, Qt::Key_F5);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.EditHash));

        // The whole digest in groups of eight, and what made it, also once the list moves.
        const QString Expected = "DDAF35A1 93617ABA CC417349 AE204131 12E6FA4E 89A97EA2 0A9EEEE6 4B55D39A 2192992A "
                                 "274FC1A8 36BA3C23 A3FEEBBD 454D4423 643CE80E 2A9AC94F A54CA49F\nSHA-2 (512) of abc.txt";
        QCOMPARE(Form.EditHash->toolTip(), Expected);
        QCOMPARE(Form.EditHash->accessibleDescription(), Expected);
        Form.CBoxHash->setCurrentIndex(0);
        QCOMPARE(Form.EditHash->toolTip(), Expected);

        for (const auto& [Key, Modifiers] :
            {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            QStringList Seen;
            QTimer Closer;
            QObject::connect(&Closer, &QTimer::timeout, [&Seen] {
                if (auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (const QAction* Action : Menu->actions())
                        if (!Action->isSeparator())
                            Seen << Action->text();
                    Menu->close();
                }
            });
            Closer.start(20);
            Form.EditHash->setFocus();
            Press(Form.EditHash, Key, Modifiers);
            Closer.stop();
            QCOMPARE(Seen.value(0), QString("Copy"));
        }
        Press(Form.EditHash, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form.CBoxHash));
    }

    // A long job shows its progress where the digest will be; Escape cancels it, and
    // what else was typed meanwhile is dropped, not replayed.
    void escapeCancelsALongJobAndOtherKeysAreDropped()
    {
        TForm1& Form = ActiveForm();
        const std::string Big = FDir->Path("big.iso");
        {
            std::ofstream(Big).close();
            std::filesystem::resize_file(Big, std::uintmax_t{2} << 30); // sparse: read from no disk
        }
        Form.ChooseFile(QString::fromStdString(Big));
        Form.CBoxHash->setCurrentIndex(8); // TIGER, the slowest
        QString Progress;
        int Before = 0;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            if (!Form.JobInProgress() || !Progress.isEmpty())
                return;
            Progress = Form.EditHash->text();
            Before = Runs(Form);
            Press(&Form, Qt::Key_F5); // dropped: no second job
            QTest::keyClick(Form.EditHash, Qt::Key_Escape);
        });
        Watch.start(20);
        TModalAnswerer Answerer;
        Form.SBHash->click();
        Watch.stop();
        QVERIFY2(Progress.startsWith(QString::fromUtf8("Computing\u2026 ")) && Progress.endsWith("% of 2.1 GB"),
            qPrintable(Progress));
        QVERIFY(!Form.JobInProgress());
        QVERIFY(Form.EditHash->text().isEmpty());
        QVERIFY(Answerer.Boxes.empty());
        QCoreApplication::processEvents();
        QCOMPARE(Runs(Form), Before);
        QCOMPARE(Form.windowTitle(), QString("Orvanta"));
    }

    // A folder as the argument opens the window that makes its list, and a file that
    // cannot be opened says why, once the window shows.
    void anArgumentIsJudgedAsADrop()
    {
        std::filesystem::create_directory(FDir->Path("folder.iso"));
        {
            TForm1 Form;
            Form.ChooseFileFromCommandLine(FDir->Path("folder.iso"));
            TModalAnswerer Answerer;
            Form.show();
            orvanta::TFolderListWindow* Window = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((Window = Form.findChild<orvanta::TFolderListWindow*>()) != nullptr, 10000);
            QCOMPARE(Window->EditFolder->text(), QString::fromStdString(FDir->Path("folder.iso")));
            QCOMPARE(Window->EditSaveAs->text(), QString::fromStdString(FDir->Path("folder.iso.sha256")));
            QVERIFY(Answerer.Boxes.empty());
            QCOMPARE(Form.EditFile->text(), QString());
        }
        const std::string Missing = FDir->Path("missing.iso");
        struct TCase {
            std::string Argument;
            QString Title, Text, Details;
            QString Chosen;
        };
        const TCase Cases[] = {
            {Missing, "Error", "Unable to open file", "It was not found.", QString::fromStdString(Missing)},
        };
        for (const TCase& C : Cases) {
            TForm1 Form;
            Form.ChooseFileFromCommandLine(C.Argument);
            TModalAnswerer Answerer;
            Form.show();
            QTRY_COMPARE_WITH_TIMEOUT(Answerer.Boxes.size(), std::size_t{1}, 10000);
            QCOMPARE(Answerer.Boxes[0].Title, C.Title);
            QVERIFY(Answerer.Boxes[0].Text.startsWith(C.Text));
            QCOMPARE(Answerer.Boxes[0].Details, C.Details);
            QCOMPARE(Form.EditFile->text(), C.Chosen);
        }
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
            {{"--help"}, 0, "Usage: orvanta [--keyring=FILE]... [FILE | LIST | FOLDER]", ""},
            {{"--version"}, 0, "orvanta (Orvanta) 1.0\n", ""},
            {{}, 1, "", "orvanta: no display to show the window on (DISPLAY is not set); orvanta-sum needs none\n"},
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
        // Help or version that cannot be written is an error, as in the coreutils tools.
        for (const char* Option : {"--help", "--version"}) {
            QProcess Full;
            Full.setStandardOutputFile("/dev/full");
            Full.start(ORVANTA_PROGRAM, {Option});
            QVERIFY(Full.waitForFinished(30000));
            QCOMPARE(Full.exitCode(), 1);
            QCOMPARE(QString::fromUtf8(Full.readAllStandardError()),
                QString("orvanta: write error: No space left on device\n"));
        }
    }
};

QTEST_MAIN(TMainWindowToolsTest)
#include "main_window_tools_test.moc"
