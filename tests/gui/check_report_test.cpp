// The check window's report and its way back to the main window, on the offscreen
// platform: what Copy report puts on the clipboard, and "Digest of the list itself".

#include "CheckWindow.h"
#include "GuiTestSupport.h"
#include "Unit1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

QPushButton* ButtonCalled(QWidget& Window, const QString& Text)
{
    for (QPushButton* Button : Window.findChildren<QPushButton*>())
        if (Button->text() == Text)
            return Button;
    return nullptr;
}

} // namespace

class TCheckReportTest : public QObject {
    Q_OBJECT
private slots:
    void theReportNamesEveryEntryFailuresFirst()
    {
        QTemporaryDir Dir;
        const std::string Folder = Dir.path().toStdString();
        std::ofstream(Folder + "/a.txt") << "abc";
        std::ofstream(Folder + "/b.txt") << "abd";
        // SHA-256 of "abc" for both: b.txt differs; c.txt is not there.
        const std::string Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        std::ofstream(Folder + "/SHA256SUMS") << Abc << "  a.txt\n" << Abc << "  b.txt\n" << Abc << "  c.txt\n";

        TForm1 Main;
        Main.show();
        Main.OpenCheckWindow(Folder + "/SHA256SUMS", Dir.path() + "/SHA256SUMS");
        auto* Check = Main.findChild<TCheckWindow*>();
        QVERIFY(Check != nullptr && Check->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(Check->Summary() == "1 OK, 1 FAILED, 1 missing"
                && ButtonCalled(*Check, "Copy report")->isEnabled(),
            30000);

        ButtonCalled(*Check, "Copy report")->click();
        const QStringList Report = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(Report.value(0), "Checksum list: " + Dir.path() + "/SHA256SUMS");
        QCOMPARE(Report.value(1), QString("Signature: not signed"));
        QCOMPARE(Report.value(2), QString("1 OK, 1 FAILED, 1 missing"));
        QVERIFY(Report.value(4).startsWith("b.txt: FAILED ("));
        QVERIFY(Report.value(5).startsWith("c.txt: missing ("));
        QVERIFY(Report.value(6).startsWith("a.txt: OK (SHA-2 (256))"));

        // The list's own digest goes to the main window, under the algorithm it shows.
        orvanta::test::TModalAnswerer Answerer;
        ButtonCalled(*Check, "Digest of the list itself")->click();
        QVERIFY(Answerer.Boxes.empty());
        QTRY_VERIFY_WITH_TIMEOUT(!Main.EditHash->text().isEmpty(), 30000);
        QCOMPARE(Main.EditFile->text(), Dir.path() + "/SHA256SUMS");
        Check->close();
    }
};

QTEST_MAIN(TCheckReportTest)
#include "check_report_test.moc"
