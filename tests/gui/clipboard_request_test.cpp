// The clipboard request against real clipboard owners: on an X display (xcb), a separate
// owner program that serves a text or never answers, and this very process as owner; on
// Qt's offscreen platform, the toolkit's clipboard.

#include "ClipboardRequest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using orvanta::TClipboardRequest;

namespace {

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The owner program, running until this object dies.
class TOwner {
public:
    // Arguments as the program takes them; true once it said it owns the clipboard.
    bool Start(const QStringList& Arguments)
    {
        FProcess.setProgram(QStringLiteral(ORVANTA_CLIPBOARD_OWNER));
        FProcess.setArguments(Arguments);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
        while (!FProcess.canReadLine())
            if (!FProcess.waitForReadyRead(30'000))
                return false;
        return FProcess.readLine().trimmed() == "ready";
    }
    // Serves Bytes from a file of its own; Only, when given, is the one target served.
    bool Serve(const QByteArray& Bytes, const QString& Only = {})
    {
        const QString Name = FFolder.filePath(QStringLiteral("text"));
        QFile File(Name);
        if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size())
            return false;
        File.close();
        QStringList Arguments{QStringLiteral("--serve"), Name};
        if (!Only.isEmpty())
            Arguments << QStringLiteral("--only") << Only;
        return Start(Arguments);
    }
    ~TOwner()
    {
        FProcess.kill();
        FProcess.waitForFinished(30'000);
    }

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
};

// 3 MB of checksum lines, far beyond one X request's piece, with a two-byte character on
// every line so that pieces split characters.
QByteArray LargeText()
{
    QByteArray Text;
    const QByteArray Line = QByteArrayLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08  f\xc3\xa9le-");
    for (int Number = 0; Text.size() < 3 * 1024 * 1024; ++Number)
        Text += Line + QByteArray::number(Number) + '\n';
    return Text;
}

// What one request said.
struct TSaid {
    explicit TSaid(TClipboardRequest& Request)
        : Answered(&Request, &TClipboardRequest::Answered)
        , NoAnswer(&Request, &TClipboardRequest::NoAnswer)
    {
    }
    QSignalSpy Answered;
    QSignalSpy NoAnswer;
    int Count() const { return static_cast<int>(Answered.count() + NoAnswer.count()); }
    QString Text() const { return Answered.count() == 1 ? Answered.at(0).at(0).toString() : QString(); }
};

} // namespace

class TClipboardRequestTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!OnX11() && QString::fromLatin1(QTest::currentTestFunction()) != QLatin1String("toolkitClipboardElsewhere"))
            QSKIP("asks an X server's clipboard owners");
    }

    // First: a fresh display, whose clipboard nobody owns yet.
    void noOwnerGivesEmptyText()
    {
        TClipboardRequest Request;
        TSaid Said(Request);
        Request.Start(30s);
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 60'000);
        QCOMPARE(Said.Answered.count(), 1);
        QCOMPARE(Said.Text(), QString());
    }

    void servedTextArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<QString>("Only");
        QTest::addColumn<QString>("Expected");
        const QByteArray Utf8 = QByteArrayLiteral("SHA256 (gr\xc3\xbc\xc3\x9f" "e.iso) = 9F86D081 \xe2\x9c\x93\n");
        QTest::newRow("UTF-8") << Utf8 << QString() << QString::fromUtf8(Utf8);
        QTest::newRow("empty") << QByteArray() << QString() << QString();
        QTest::newRow("STRING alone is Latin-1")
            << QByteArrayLiteral("caf\xe9 9f86d081") << QStringLiteral("STRING") << QStringLiteral("caf\u00e9 9f86d081");
        QTest::newRow("MIME name alone") << Utf8 << QStringLiteral("text/plain;charset=utf-8") << QString::fromUtf8(Utf8);
        const QByteArray Large = LargeText();
        QTest::newRow("3 MB through INCR") << Large << QString() << QString::fromUtf8(Large);
    }

    void servedTextArrivesWhole()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(QString, Only);
        QFETCH(QString, Expected);
        TOwner Owner;
        QVERIFY(Owner.Serve(Bytes, Only));
        TClipboardRequest Request;
        TSaid Said(Request);
        Request.Start(60s);
        QVERIFY(Request.Pending());
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 120'000);
        QCOMPARE(Said.Answered.count(), 1);
        QCOMPARE(Said.Text().size(), Expected.size());
        QVERIFY(Said.Text() == Expected);
        QVERIFY(!Request.Pending());
    }

    // The answer is the only signal: the deadline passing after it says nothing more.
    void answerIsTheOnlySignal()
    {
        TOwner Owner;
        QVERIFY(Owner.Serve("9f86d081"));
        TClipboardRequest Request;
        TSaid Said(Request);
        Request.Start();
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 60'000);
        QTest::qWait(static_cast<int>(TClipboardRequest::kDefaultTimeout.count()) + 500);
        QCOMPARE(Said.Answered.count(), 1);
        QCOMPARE(Said.NoAnswer.count(), 0);
    }

    // A silent owner: no answer after the deadline, and the event loop ran all along.
    void silentOwnerGivesNoAnswerWhileTheLoopRuns()
    {
        TOwner Owner;
        QVERIFY(Owner.Start({QStringLiteral("--silent")}));
        TClipboardRequest Request;
        TSaid Said(Request);
        int Ticks = 0;
        QTimer Ticker;
        connect(&Ticker, &QTimer::timeout, this, [&Ticks] { ++Ticks; });
        Ticker.start(10ms);
        Request.Start(1500ms);
        QCOMPARE(Said.Count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 60'000);
        QCOMPARE(Said.NoAnswer.count(), 1);
        // 150 ticks on an idle machine; a few would do to show the loop was not held.
        QVERIFY2(Ticks >= 10, qPrintable(QStringLiteral("%1 ticks").arg(Ticks)));
        QVERIFY(!Request.Pending());
    }

    // This process owns the clipboard: its own event loop answers the request.
    void ownProcessAnswers_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::newRow("short") << QStringLiteral("MD5 (f\u00e9) = d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("3 MB") << QString::fromUtf8(LargeText());
    }

    void ownProcessAnswers()
    {
        QFETCH(QString, Text);
        QGuiApplication::clipboard()->setText(Text);
        TClipboardRequest Request;
        TSaid Said(Request);
        Request.Start(60s);
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 120'000);
        QCOMPARE(Said.Answered.count(), 1);
        QCOMPARE(Said.Text().size(), Text.size());
        QVERIFY(Said.Text() == Text);
        QGuiApplication::clipboard()->clear();
    }

    // Cancel and a second Start both silence the request given up; the new one answers.
    void givenUpRequestSaysNothing_data()
    {
        QTest::addColumn<QStringList>("OwnerArguments");
        QTest::addColumn<bool>("Serves");
        QTest::newRow("serving owner") << QStringList{} << true;
        QTest::newRow("silent owner") << QStringList{QStringLiteral("--silent")} << false;
    }

    void givenUpRequestSaysNothing()
    {
        QFETCH(QStringList, OwnerArguments);
        QFETCH(bool, Serves);
        TOwner Owner;
        QVERIFY(Serves ? Owner.Serve("9f86d081") : Owner.Start(OwnerArguments));
        TClipboardRequest Request;
        TSaid Said(Request);
        for (int Round = 0; Round < 20; ++Round) {
            Request.Start(300ms);
            QTest::qWait(Round % 4);
            Request.Cancel();
            QVERIFY(!Request.Pending());
        }
        QTest::qWait(1000);
        QCOMPARE(Said.Count(), 0);

        Request.Start(1500ms);
        Request.Start(1500ms);
        QTRY_COMPARE_WITH_TIMEOUT(Said.Count(), 1, 60'000);
        QCOMPARE(Said.Answered.count(), Serves ? 1 : 0);
        if (Serves)
            QCOMPARE(Said.Text(), QStringLiteral("9f86d081"));
        QTest::qWait(2000);
        QCOMPARE(Said.Count(), 1);
    }

    // Destroyed while its worker waits, reads a large text, or posts its answer: nothing
    // reaches the dead request (AddressSanitizer would see it) and nothing is said.
    void destroyedWhilePendingIsSafe_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<bool>("Silent");
        QTest::newRow("silent owner") << QByteArray() << true;
        QTest::newRow("serving owner") << QByteArrayLiteral("9f86d081") << false;
        QTest::newRow("serving 3 MB") << LargeText() << false;
    }

    void destroyedWhilePendingIsSafe()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(bool, Silent);
        TOwner Owner;
        QVERIFY(Silent ? Owner.Start({QStringLiteral("--silent")}) : Owner.Serve(Bytes));
        int Said = 0;
        QObject Listener;
        for (int Round = 0; Round < 40; ++Round) {
            auto Request = std::make_unique<TClipboardRequest>();
            connect(Request.get(), &TClipboardRequest::Answered, &Listener, [&Said] { ++Said; });
            connect(Request.get(), &TClipboardRequest::NoAnswer, &Listener, [&Said] { ++Said; });
            const int Started = Said;
            Request->Start(10s);
            // From at once to well after a small answer could have come.
            QTest::qWait(Round % 10 * 3);
            const int Before = Said;
            QVERIFY(Before - Started <= 1);
            Request.reset();
            QCoreApplication::processEvents();
            QCOMPARE(Said, Before);
        }
        const int Final = Said;
        QTest::qWait(500);
        QCOMPARE(Said, Final);
    }

    // Elsewhere (Qt's offscreen platform here) the toolkit's clipboard, through the same
    // signal, never from inside Start().
    void toolkitClipboardElsewhere()
    {
        if (OnX11())
            QSKIP("the toolkit's clipboard path is for platforms other than X11");
        QGuiApplication::clipboard()->setText(QStringLiteral("9f86d081"));
        TClipboardRequest Request;
        TSaid Said(Request);
        Request.Start();
        QCOMPARE(Said.Count(), 0);
        QTRY_COMPARE(Said.Count(), 1);
        QCOMPARE(Said.Text(), QStringLiteral("9f86d081"));

        Request.Start();
        Request.Cancel();
        QTest::qWait(100);
        QCOMPARE(Said.Count(), 1);
    }
};

QTEST_MAIN(TClipboardRequestTest)
#include "clipboard_request_test.moc"
