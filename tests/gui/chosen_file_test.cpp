// The chosen file from each way in (command line, drop, open dialog), with names that are
// not UTF-8. The bytes found must name the very file: each file holds its own relative
// name, and every found name is opened and read to check it.

#include "ChosenFile.h"

#include "tests/TempDir.h"

#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(orvanta::TChosenStatus)

using orvanta::TChosenResult;
using orvanta::TChosenStatus;

namespace {

// Relative names of the files made, each holding its own name. Folders on the path are
// made as needed.
const std::vector<std::string> kFiles = {
    "caf\xe9.bin",              // Latin-1
    "caf\xc3\xa9.bin",          // the same word in UTF-8: shown differently, no clash
    "d\xe9/inner.bin",          // a folder that is not UTF-8
    "d\xe9/caf\xe9.bin",        // both
    "d\xf0\x9f/x\xf0\x9f.bin",  // a four-byte sequence cut short, in a folder and a file
    "twin\xe9.bin",             // these two both show as "twin\uFFFD.bin"
    "twin\xe8.bin",
    "mixed/\xef\xbf\xbd.bin",   // a real U+FFFD, valid UTF-8 ...
    "mixed/\xe9.bin",           // ... beside a stray byte shown as one
    "real/\xef\xbf\xbd.bin",    // a real U+FFFD alone
    "dup\xe9/x.bin",            // two folders that show alike
    "dup\xe8/x.bin",
    "a%b#c d\ne.bin",           // UTF-8 names with what URLs and lines treat specially
    "100%25.bin",
    " #lead",
    "na\xc3\xafve folder/f\xc3\xbcr.bin",
};

QString Shown(const std::string& Bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(Bytes));
}

// What the file of that name holds, read through open(2) with the bytes as they are.
std::optional<std::string> Content(const std::string& FileName)
{
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return std::nullopt;
    std::string Text;
    char Buffer[4096];
    ssize_t Got = 0;
    while ((Got = ::read(Fd, Buffer, sizeof Buffer)) > 0)
        Text.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Fd);
    return Got == 0 ? std::optional<std::string>(Text) : std::nullopt;
}

// Takes the working folder there, and back when it ends.
class TWorkingFolder {
public:
    explicit TWorkingFolder(const std::string& Folder) : FBack(std::filesystem::current_path())
    {
        std::filesystem::current_path(Folder);
    }
    ~TWorkingFolder() { std::filesystem::current_path(FBack); }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;

private:
    std::filesystem::path FBack;
};

// The dialog's name looked up on a thread of its own, as the window does with a slow
// folder: nothing in it may need the GUI thread.
TChosenResult FromDialogOnWorker(const QString& FileName)
{
    TChosenResult Result;
    std::thread Worker([&] { Result = orvanta::ChosenFileFromDialog(FileName); });
    Worker.join();
    return Result;
}

// The uri-list a file manager puts on a drop, as the window's drop event reads it.
QUrl DroppedUrl(const QByteArray& UriList)
{
    QMimeData Dropped;
    Dropped.setData(QStringLiteral("text/uri-list"), UriList + "\r\n");
    const QList<QUrl> Urls = Dropped.urls();
    return Urls.size() == 1 ? Urls.front() : QUrl();
}

} // namespace

class TChosenFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<orvanta::TTempDir> FDir;

    std::string Root() const { return FDir->Path(""); }

    // Found names must be the file's own bytes, open to the file, and show as decoded.
    void VerifyFound(const TChosenResult& Result, const std::string& Relative)
    {
        QCOMPARE(Result.Status, TChosenStatus::Ok);
        QVERIFY(Result.Message.isEmpty());
        QVERIFY(!Result.File.Empty());
        QCOMPARE(Result.File.Bytes(), Root() + "/" + Relative);
        QCOMPARE(Content(Result.File.Bytes()), std::optional<std::string>(Relative));
        QCOMPARE(Result.File.Display(), Shown(Root() + "/" + Relative));
        QCOMPARE(Result.File.BaseName(), std::filesystem::path(Relative).filename().native());
    }

    static void VerifyFailed(const TChosenResult& Result, TChosenStatus Status, const QString& Message)
    {
        QCOMPARE(Result.Status, Status);
        QCOMPARE(Result.Message, Message);
        QVERIFY(Result.File.Empty());
    }

    static void FileRows()
    {
        QTest::addColumn<std::string>("Relative");
        for (const std::string& File : kFiles)
            QTest::newRow(QByteArray::fromStdString(File).toPercentEncoding("/ ").constData()) << File;
    }

private slots:
    void initTestCase()
    {
        FDir = std::make_unique<orvanta::TTempDir>();
        for (const std::string& File : kFiles) {
            std::filesystem::create_directories(std::filesystem::path(FDir->Path(File)).parent_path());
            FDir->Write(File, File);
        }
    }

    void cleanupTestCase() { FDir.reset(); }

    void argumentKeepsItsBytes_data() { FileRows(); }
    void argumentKeepsItsBytes()
    {
        QFETCH(std::string, Relative);
        VerifyFound(orvanta::ChosenFileFromArgument(Root() + "/" + Relative), Relative);
        const TWorkingFolder There(Root());
        VerifyFound(orvanta::ChosenFileFromArgument(Relative), Relative);
    }

    void argumentsRefused()
    {
        VerifyFailed(orvanta::ChosenFileFromArgument(""), TChosenStatus::Refused, "No file name was given.");

        // A working folder removed under the program: a relative name leads nowhere,
        // an absolute one is still good.
        const std::string Gone = FDir->Path("gone");
        std::filesystem::create_directory(Gone);
        const TWorkingFolder There(Gone);
        std::filesystem::remove(Gone);
        VerifyFailed(orvanta::ChosenFileFromArgument("caf\xe9.bin"), TChosenStatus::Refused,
            "The working folder could not be read, so a name relative to it cannot be followed.");
        VerifyFound(orvanta::ChosenFileFromArgument(Root() + "/caf\xe9.bin"), "caf\xe9.bin");
    }

    // As GLib writes a file URL: every byte but the unreserved ones and "/" encoded.
    void dropKeepsItsBytes_data() { FileRows(); }
    void dropKeepsItsBytes()
    {
        QFETCH(std::string, Relative);
        const QByteArray Path = QByteArray::fromStdString(Root() + "/" + Relative).toPercentEncoding("/");
        VerifyFound(orvanta::ChosenFileFromDrop(DroppedUrl("file://" + Path)), Relative);
    }

    // URLs written other ways that senders use: a host naming this machine, lower-case
    // escapes, UTF-8 left unencoded.
    void dropUrlForms_data()
    {
        QTest::addColumn<QByteArray>("Url");
        QTest::addColumn<std::string>("Relative");
        const QByteArray Root = QByteArray::fromStdString(FDir->Path(""));
        QTest::newRow("empty host") << "file://" + Root + "/caf%E9.bin" << std::string("caf\xe9.bin");
        QTest::newRow("localhost") << "file://localhost" + Root + "/d%e9/caf%e9.bin" << std::string("d\xe9/caf\xe9.bin");
        QTest::newRow("own host name") << "file://" + QSysInfo::machineHostName().toUtf8() + Root + "/caf%E9.bin"
                                       << std::string("caf\xe9.bin");
        QTest::newRow("raw UTF-8") << "file://" + Root + "/na\xc3\xafve%20folder/f\xc3\xbcr.bin"
                                   << std::string("na\xc3\xafve folder/f\xc3\xbcr.bin");
        QTest::newRow("escaped %") << "file://" + Root + "/100%2525.bin" << std::string("100%25.bin");
    }
    void dropUrlForms()
    {
        QFETCH(QByteArray, Url);
        QFETCH(std::string, Relative);
        VerifyFound(orvanta::ChosenFileFromDrop(DroppedUrl(Url)), Relative);
    }

    void dropsRefused_data()
    {
        QTest::addColumn<QByteArray>("Url");
        QTest::addColumn<QString>("Message");
        const QString NotHere
            = "Drop one file or one folder here: something on this computer, not several files or a web address.";
        QTest::newRow("web address") << QByteArray("https://example.org/caf%E9.bin") << NotHere;
        QTest::newRow("other machine") << QByteArray("file://elsewhere.example/tmp/caf%E9.bin") << NotHere;
        QTest::newRow("relative path") << QByteArray("file:caf%E9.bin") << NotHere;
        QTest::newRow("encoded NUL") << QByteArray("file:///tmp/caf%00%E9.bin")
                                     << QStringLiteral("A file name cannot hold a NUL byte.");
    }
    void dropsRefused()
    {
        QFETCH(QByteArray, Url);
        QFETCH(QString, Message);
        VerifyFailed(orvanta::ChosenFileFromDrop(DroppedUrl(Url)), TChosenStatus::Refused, Message);
    }

    // The dialog's decoded text, looked up again: absolute as the dialog gives it, and
    // relative to the working folder.
    void dialogNameFound_data()
    {
        QTest::addColumn<std::string>("Relative");
        for (const std::string& File : kFiles) {
            if (File.starts_with("twin") || File.starts_with("mixed/") || File.starts_with("dup"))
                continue; // shown alike: dialogNameFails
            QTest::newRow(QByteArray::fromStdString(File).toPercentEncoding("/ ").constData()) << File;
        }
    }
    void dialogNameFound()
    {
        QFETCH(std::string, Relative);
        VerifyFound(FromDialogOnWorker(Shown(Root() + "/" + Relative)), Relative);
        const TWorkingFolder There(Root());
        VerifyFound(FromDialogOnWorker(Shown(Relative)), Relative);
    }

    void dialogNameFails_data()
    {
        QTest::addColumn<std::string>("Relative");
        QTest::addColumn<TChosenStatus>("Status");
        QTest::addColumn<QString>("Message");
        const QString SeveralFiles = "Several files in that folder show as this name; rename one of them.";
        const QString NotFound = "It was not found.";
        QTest::newRow("two files alike") << std::string("twin\xe9.bin") << TChosenStatus::Ambiguous << SeveralFiles;
        QTest::newRow("U+FFFD beside a stray byte")
            << std::string("mixed/\xe9.bin") << TChosenStatus::Ambiguous << SeveralFiles;
        QTest::newRow("two folders alike") << std::string("dup\xe9/x.bin") << TChosenStatus::Ambiguous
                                           << QString("Several folders on its path show as one name; rename one of them.");
        QTest::newRow("no such file") << std::string("gone\xe9.bin") << TChosenStatus::NotFound << NotFound;
        QTest::newRow("no such folder") << std::string("nodir\xe9/x.bin") << TChosenStatus::NotFound << NotFound;
        QTest::newRow("a file as a folder")
            << std::string("caf\xc3\xa9.bin/x\xe9") << TChosenStatus::NotFound << NotFound;
    }
    void dialogNameFails()
    {
        QFETCH(std::string, Relative);
        QFETCH(TChosenStatus, Status);
        QFETCH(QString, Message);
        VerifyFailed(FromDialogOnWorker(Shown(Root() + "/" + Relative)), Status, Message);
    }

    // A folder that cannot be listed stops a lossy name; a name that decodes without loss
    // is never looked for, so it goes through. Root reads any folder: the look-ups then
    // run in a child process as nobody.
    void unreadableFolder()
    {
        std::filesystem::create_directory(FDir->Path("locked"));
        FDir->Write("locked/caf\xe9.bin", "");
        FDir->Write("locked/plain.bin", "");
        ::chmod(Root().c_str(), 0711);
        ::chmod(FDir->Path("locked").c_str(), 0311);
        const QString Lossy = Shown(FDir->Path("locked/caf\xe9.bin"));
        const QString Plain = Shown(FDir->Path("locked/plain.bin"));

        struct TSeen {
            TChosenStatus LossyStatus;
            char LossyMessage[200];
            TChosenStatus PlainStatus;
            char PlainBytes[200];
        };
        const auto LookUp = [&] {
            TSeen Seen{};
            const TChosenResult L = orvanta::ChosenFileFromDialog(Lossy);
            const TChosenResult P = orvanta::ChosenFileFromDialog(Plain);
            Seen.LossyStatus = L.Status;
            qstrncpy(Seen.LossyMessage, L.Message.toUtf8().constData(), sizeof Seen.LossyMessage);
            Seen.PlainStatus = P.Status;
            qstrncpy(Seen.PlainBytes, P.File.Bytes().c_str(), sizeof Seen.PlainBytes);
            return Seen;
        };

        TSeen Seen{};
        if (::geteuid() != 0) {
            Seen = LookUp();
        } else {
            int Pipe[2];
            QCOMPARE(::pipe(Pipe), 0);
            const pid_t Child = ::fork();
            if (Child == 0) {
                ::close(Pipe[0]);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(1);
                const TSeen Result = LookUp();
                ::_exit(::write(Pipe[1], &Result, sizeof Result) == sizeof Result ? 0 : 1);
            }
            ::close(Pipe[1]);
            const bool Read = Child > 0 && ::read(Pipe[0], &Seen, sizeof Seen) == sizeof Seen;
            ::close(Pipe[0]);
            int ExitStatus = -1;
            if (Child > 0)
                ::waitpid(Child, &ExitStatus, 0);
            QVERIFY(Read);
            QCOMPARE(ExitStatus, 0);
        }
        ::chmod(FDir->Path("locked").c_str(), 0755);
        ::chmod(Root().c_str(), 0700);

        QCOMPARE(Seen.LossyStatus, TChosenStatus::Unlisted);
        QCOMPARE(QString::fromUtf8(Seen.LossyMessage), QString("A folder on its path could not be read. Permission denied."));
        QCOMPARE(Seen.PlainStatus, TChosenStatus::Ok);
        QCOMPARE(std::string(Seen.PlainBytes), FDir->Path("locked/plain.bin"));
    }
};

QTEST_MAIN(TChosenFileTest)
#include "chosen_file_test.moc"
