/*
 * Checks a checksum list on a detached thread and shows the results in a window that keeps
 * failures at the top. The thread and the window meet only in a TShared: the thread queues events
 * there, and a timer makes Poll take them and turn them into rows, counts and labels. Done comes
 * last in each run and leads to Finish, which writes the summary and enables what can follow.
 * CheckOutside may then call Start again with just the confirmed lines, whose new rows replace the
 * waiting ones. Each Start makes a new TShared, and the thread holds its own reference, so closing
 * the window needs no waiting.
 */
#include "CheckWindow.h"

#include "Application.h"
#include "Detached.h"
#include "DigestCheck.h"

#include "../engine/Registry.h"
#include "../multifile/Workers.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using orvanta::TSignatureVerdict;
using orvanta::lists::TListLine;

// What the check's thread and the window share. The thread owns the run; the window
// reaches it only under Lock, and only while Run is set.
struct TCheckWindow::TShared {
    struct TEvent {
        // The kind decides which fields count: NotOpened uses Error, Signature uses Verdict and
        // Refused, Line uses Line, and End uses ReadFailed. Done carries nothing; Start's thread
        // function queues it after the check has returned, so whoever takes it has already been
        // given everything else.
        enum class TKind { NotOpened, Signature, Line, End, Done };
        TKind Kind;
        int Error = 0;
        TSignatureVerdict Verdict{};
        bool Refused = false;
        TListLine Line{};
        bool ReadFailed = false;
    };

    std::mutex Lock;
    // Under Lock: what the thread has to say, in order, until the window takes it.
    std::vector<TEvent> Events;
    // Under Lock: set by the thread once its run exists, cleared before the run goes,
    // so a window that finds it set under Lock may call it.
    orvanta::multifile::TOrderedRun* Run = nullptr;
    // Under Lock: the window asked to stop; a run made after that is cancelled at once.
    bool Cancelled = false;

    void Say(TEvent Event)
    {
        // The lock is held just for the push, so a caller must not already hold it: std::mutex
        // cannot be locked twice by one thread.
        const std::lock_guard Hold(Lock);
        Events.push_back(std::move(Event));
    }
};

namespace {

using TEvent = TCheckWindow::TShared::TEvent;

// The window shows figures, not the file being read, so progress per file is not kept.
class TNoFileProgress final : public orvanta::multifile::TReadProgress {
public:
    void Begin(const std::string&, std::int64_t) override {}
    void Advance(std::uint64_t) override {}
    void Clear() override {}
};

// Turns the list check's callbacks into queued events, so the check never touches a widget. It
// shares ownership of TShared and therefore stays usable after the window has gone.
class TEventSink final : public orvanta::lists::TListSink {
public:
    explicit TEventSink(std::shared_ptr<TCheckWindow::TShared> Shared) : FShared(std::move(Shared)) {}

    void NotOpened(int Error) override { FShared->Say({.Kind = TEvent::TKind::NotOpened, .Error = Error}); }
    void Signature(const TSignatureVerdict& Verdict, bool Refused) override
    {
        FShared->Say({.Kind = TEvent::TKind::Signature, .Verdict = Verdict, .Refused = Refused});
    }
    void Line(const TListLine& Line) override { FShared->Say({.Kind = TEvent::TKind::Line, .Line = Line}); }
    void End(bool ReadFailed) override { FShared->Say({.Kind = TEvent::TKind::End, .ReadFailed = ReadFailed}); }

private:
    std::shared_ptr<TCheckWindow::TShared> FShared;
};

// Owns one file descriptor and closes it on destruction. A negative value means there is nothing
// to close, which covers both a failed open and a descriptor given away.
class TFd {
public:
    explicit TFd(int Fd) noexcept : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return FFd; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor does not close
    // what someone else now owns.
    int Release() noexcept { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// Runs Work with a run registered in Shared, so that the window can cancel it and read
// its figures; the run is drained before it is unregistered.
template <class TWork>
void WithRun(const std::shared_ptr<TCheckWindow::TShared>& Shared, TWork Work)
{
    // Declared before Run, which is given it, so it is destroyed after Run.
    TNoFileProgress Progress;
    orvanta::multifile::TOrderedRun Run(0, Progress);
    {
        const std::lock_guard Hold(Shared->Lock);
        Shared->Run = &Run;
        // Cancel may have come before the run existed, when it could only set the flag.
        // Registering the run and reading the flag under one lock leaves no gap: either Cancel
        // finds the run, or the run finds the flag.
        if (Shared->Cancelled)
            Run.Cancel();
    }
    Work(Run);
    // Run is still registered while it drains, so the window can go on reading its figures and can
    // still cancel it.
    Run.Drain();
    // Run lives on this stack frame. Clearing the pointer under Lock waits for a Cancel or Poll
    // that is using it, and later ones find null; without that they could call a destroyed object.
    const std::lock_guard Hold(Shared->Lock);
    Shared->Run = nullptr;
}

// The check of the whole list, on its own thread.
void CheckList(const std::shared_ptr<TCheckWindow::TShared>& Shared, const std::string& Path,
    const orvanta::TSignatureOptions& Signature)
{
    // Path must contain a slash, as an absolute name does. "/data/a.txt" gives the folder "/data"
    // and the base "a.txt"; for "/a.txt" the slash is at 0, and the folder is "/" rather than an
    // empty string.
    const std::size_t Slash = Path.rfind('/');
    const std::string Folder = Slash == 0 ? "/" : Path.substr(0, Slash);
    const std::string Base = Path.substr(Slash + 1);
    // O_PATH gives a descriptor that only marks a place in the file system. It is enough for
    // openat and does not need read permission on the folder.
    const TFd FolderFd(::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FolderFd.Get() < 0) {
        Shared->Say({.Kind = TEvent::TKind::NotOpened, .Error = errno});
        return;
    }
    // Without waiting: what is not a regular file is no list to check here.
    TFd List(::openat(FolderFd.Get(), Base.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The type is asked of the open descriptor, not of the name, so the answer is about the very
    // file that will be read even if the name is replaced meanwhile.
    struct stat Info {};
    if (List.Get() < 0 || ::fstat(List.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        // errno is meaningful here only when the open failed. A file that opened but is not a
        // regular one set no error, so EINVAL stands in and gives the window a text to show.
        Shared->Say({.Kind = TEvent::TKind::NotOpened, .Error = List.Get() < 0 ? errno : EINVAL});
        return;
    }
    orvanta::lists::TListCheckOptions Options;
    Options.Signature = Signature;
    Options.Folder = FolderFd.Get();
    WithRun(Shared, [&](orvanta::multifile::TOrderedRun& Run) {
        orvanta::lists::TListCheck Check(Options, Run);
        // Release passes the list's descriptor to the check, while the folder's stays owned by
        // this function. It remains open for the whole run, because WithRun drains the run before
        // returning.
        Check.Check(List.Release(), FolderFd.Get(), Base, std::make_shared<TEventSink>(Shared));
    });
}

// The entries whose names leave the list's folder, read as orvanta-sum -c run in that
// folder reads them, once the person has said so.
void CheckConfirmed(const std::shared_ptr<TCheckWindow::TShared>& Shared, const std::string& Folder,
    std::vector<TListLine> Lines)
{
    WithRun(Shared, [&](orvanta::multifile::TOrderedRun& Run) {
        for (TListLine& Line : Lines) {
            std::vector<const orvanta::THashEngineClass*> Classes;
            for (const orvanta::TEngineEntry* Entry : Line.Candidates)
                Classes.push_back(&Entry->Class());
            // An absolute name is taken as it stands, and a relative one is put after the folder:
            // "../x" in "/data" becomes "/data/../x". It is worked out before Line is moved into
            // the callback below.
            const std::string Name = Line.Name.starts_with('/') ? Line.Name : Folder + "/" + Line.Name;
            Run.Add(Name, std::move(Classes),
                [Shared, Line = std::move(Line)](const orvanta::multifile::TOutcome& Outcome) mutable {
                    // The copy of Line kept by the callback still has the result of the first
                    // pass, so both Read and Matched are replaced. The first candidate whose
                    // digest equals the listed one wins, with letter case ignored; if none does,
                    // Matched stays null. Line is moved out at the end, so the callback is good
                    // for one call.
                    Line.Read = Outcome.Read;
                    Line.Matched = nullptr;
                    if (Outcome.Read.Status == orvanta::TSourceStatus::Ok)
                        for (std::size_t I = 0; I < Outcome.Hex.size() && Line.Matched == nullptr; ++I)
                            if (::strcasecmp(Outcome.Hex[I].c_str(), Line.Digest.c_str()) == 0)
                                Line.Matched = Line.Candidates[I];
                    Shared->Say({.Kind = TEvent::TKind::Line, .Line = std::move(Line)});
                });
        }
    });
}

QString Algorithms(const TListLine& Line)
{
    // Once a digest has matched, the algorithm is known and named alone. Until then a line that
    // fits candidates labelled A and B shows "A or B".
    if (Line.Matched != nullptr)
        return QString::fromStdString(orvanta::AlgorithmLabel(*Line.Matched));
    QStringList Names;
    for (const orvanta::TEngineEntry* Entry : Line.Candidates)
        Names << QString::fromStdString(orvanta::AlgorithmLabel(*Entry));
    return Names.join(" or ");
}

// 0: a failure, shown first; 1: not read or not checked; 2: OK.
int Rank(const TListLine& Line, bool Outside)
{
    // These states are tested before Ok, so that a line that was never read does not rank as a
    // failure.
    if (Outside || Line.LeavesFolder() || Line.Read.Cancelled())
        return 1;
    return Line.Ok() ? 2 : 0;
}

QString ResultOf(const TListLine& Line, bool Outside)
{
    // The order of the tests matters, as the first that holds gives the text. FAILED is left for a
    // file that was read in full and whose digest did not match. Summary sorts rows in the same
    // order, so a change here belongs there too.
    if (Outside)
        return "not checked: outside the signed part";
    if (Line.LeavesFolder())
        return "leaves the list's folder: not read";
    if (Line.Read.Cancelled())
        return "not checked: cancelled";
    if (Line.Missing())
        return "missing";
    if (Line.Read.Status != orvanta::TSourceStatus::Ok)
        return "unreadable: " + QString::fromStdString(Line.Read.Reason());
    return Line.Ok() ? "OK" : "FAILED";
}

QString Bytes(std::uint64_t Count)
{
    // SI units count in thousands, so 1500000 bytes is shown as 1.5 MB, with the decimal sign of
    // the system's locale.
    return QLocale::system().formattedDataSize(static_cast<qint64>(Count), 1, QLocale::DataSizeSIFormat);
}

} // namespace

TCheckWindow::TCheckWindow(QWidget* Owner, std::string ListPath, QString Shown, orvanta::TSignatureOptions Signature)
    : QWidget(Owner, Qt::Window)
    , FListPath(std::move(ListPath))
    , FShown(std::move(Shown))
    , FSignature(std::move(Signature))
{
    // Qt deletes the window when it closes, so it must be created with new and never live on the
    // stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Check " + FShown.section('/', -1));
    setAccessibleName(windowTitle());
    resize(640, 420);

    auto* Layout = new QVBoxLayout(this);
    auto* ListLabel = new QLabel("Checksum list: " + FShown, this);
    ListLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ListLabel->setWordWrap(true);
    Layout->addWidget(ListLabel);
    FSignatureLabel = new QLabel("Signature: checking…", this);
    FSignatureLabel->setWordWrap(true);
    Layout->addWidget(FSignatureLabel);

    FEntries = new QTreeWidget(this);
    FEntries->setColumnCount(3);
    FEntries->setHeaderLabels({"File", "Algorithm", "Result"});
    FEntries->setRootIsDecorated(false);
    FEntries->setUniformRowHeights(true);
    FEntries->setAccessibleName("Entries");
    FEntries->setAccessibleDescription("Every file the list names, failures first");
    // The name takes the room; a line several algorithms may mean names them all, elided
    // here and whole in its tooltip and in the report.
    FEntries->header()->setStretchLastSection(false);
    FEntries->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FEntries->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    FEntries->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    FEntries->setColumnWidth(1, 170);
    FEntries->setTextElideMode(Qt::ElideRight);
    Layout->addWidget(FEntries, 1);

    FProgress = new QLabel(this);
    Layout->addWidget(FProgress);
    FSummaryLabel = new QLabel(this);
    FSummaryLabel->setWordWrap(true);
    Layout->addWidget(FSummaryLabel);

    auto* Buttons = new QHBoxLayout;
    // Adds each button to the row as it is made, so the order of the calls below is the order on
    // screen; the tab order set further down follows it.
    const auto Button = [&](const QString& Text, const QString& Description) {
        auto* Made = new QPushButton(Text, this);
        Made->setAccessibleDescription(Description);
        Made->setAutoDefault(false);
        Buttons->addWidget(Made);
        return Made;
    };
    FCancel = Button("Cancel", "Stops the check (Escape)");
    FConfirm = Button("Read names outside the folder…",
        "Reads the files whose names lead outside the list's folder, after asking");
    FCopy = Button("Copy report", "Copies the summary and every entry's result");
    FDigestList = Button("Digest of the list itself", "Shows the digest of the list file in the main window");
    Buttons->addStretch(1);
    FClose = Button("Close", "Closes this window (Escape once the check is over)");
    Layout->addLayout(Buttons);
    FConfirm->setEnabled(false);
    FCopy->setEnabled(false);

    connect(FCancel, &QPushButton::clicked, this, &TCheckWindow::Cancel);
    // CheckOutside goes through RunHandler, so a standard exception thrown in it is shown in a
    // message box instead of leaving the slot.
    connect(FConfirm, &QPushButton::clicked, this, [this] { orvanta::RunHandler(this, [this] { CheckOutside(); }); });
    connect(FCopy, &QPushButton::clicked, this, &TCheckWindow::CopyReport);
    connect(FDigestList, &QPushButton::clicked, this, [this] { emit DigestOfListAsked(FListPath, FShown); });
    connect(FClose, &QPushButton::clicked, this, &QWidget::close);
    setTabOrder(FEntries, FCancel);
    setTabOrder(FCancel, FConfirm);
    setTabOrder(FConfirm, FCopy);
    setTabOrder(FCopy, FDigestList);
    setTabOrder(FDigestList, FClose);

    // The timer, like the buttons and labels above, has to exist before Start, which uses them
    // all.
    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, &TCheckWindow::Poll);
    Start({});
    FEntries->setFocus(Qt::OtherFocusReason);
}

TCheckWindow::~TCheckWindow()
{
    Cancel(); // the thread ends alone, with what it shares
}

// An empty Confirmed means the whole list is checked; otherwise just those lines are read again.
// Call it only when no run is going, since it replaces FShared, through which Cancel and Poll
// reach the current one.
void TCheckWindow::Start(std::vector<TListLine> Confirmed)
{
    // A fresh object for each run: a Cancelled flag left from the last run would otherwise stop
    // this one at once.
    FShared = std::make_shared<TShared>();
    FRunning = true;
    FRereading = !Confirmed.empty();
    FStartBytes = 0;
    FStartedAt = QDateTime::currentMSecsSinceEpoch();
    FCancel->setEnabled(true);
    FConfirm->setEnabled(false);
    FCopy->setEnabled(false);
    FProgress->setText("Checking…");
    // The thread functions capture this local pointer and copies of the other values, never the
    // window itself, which may be deleted while they run.
    auto Shared = FShared;
    if (Confirmed.empty()) {
        orvanta::StartDetached([Shared, Path = FListPath, Signature = FSignature] {
            CheckList(Shared, Path, Signature);
            Shared->Say({.Kind = TEvent::TKind::Done});
        });
    } else {
        const std::size_t Slash = FListPath.rfind('/');
        std::string Folder = Slash == 0 ? "/" : FListPath.substr(0, Slash);
        orvanta::StartDetached([Shared, Folder = std::move(Folder), Lines = std::move(Confirmed)]() mutable {
            CheckConfirmed(Shared, Folder, std::move(Lines));
            Shared->Say({.Kind = TEvent::TKind::Done});
        });
    }
    // Every 50 milliseconds, so at most about twenty updates a second however fast the events
    // arrive.
    FPoll->start(50);
}

void TCheckWindow::Cancel()
{
    if (!FShared)
        return;
    const std::lock_guard Hold(FShared->Lock);
    // Only asks for the stop and returns at once. FRunning stays set, and Poll goes on taking
    // events until Done arrives. After a finished run Run is null, and the call has no effect on
    // it.
    FShared->Cancelled = true;
    if (FShared->Run != nullptr)
        FShared->Run->Cancel();
}

void TCheckWindow::Poll()
{
    std::vector<TEvent> Events;
    std::uint64_t Files = 0;
    std::uint64_t BytesRead = 0;
    {
        const std::lock_guard Hold(FShared->Lock);
        // Takes the whole queue in one step, so the lock is not held while rows are built and the
        // thread can go on queueing. The figures are read in the same locked block, because Run
        // may be gone as soon as the lock is released.
        Events.swap(FShared->Events);
        if (FShared->Run != nullptr) {
            Files = FShared->Run->FilesFinished();
            BytesRead = FShared->Run->BytesRead();
        }
    }
    bool Done = false;
    for (TEvent& Event : Events) {
        switch (Event.Kind) {
        case TEvent::TKind::NotOpened:
            FNotOpened = QString::fromLocal8Bit(std::strerror(Event.Error));
            break;
        case TEvent::TKind::Signature: {
            FSignatureText = QString::fromStdString(Event.Verdict.Describe());
            FRefused = Event.Refused;
            FSignatureLabel->setText("Signature: " + FSignatureText);
            // Lines outside the signed part are listed, never checked.
            if (!Event.Refused) {
                orvanta::TColumnForm Form = orvanta::TColumnForm::Undecided;
                orvanta::lists::ForEachLine(Event.Verdict.Unsigned, [&](std::string_view Text) {
                    // Takes off the line ending, either "\n" or "\r\n", before the text is parsed.
                    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
                        Text.remove_suffix(1);
                    orvanta::TChecksumLine Read = orvanta::ReadChecksumLine(Text, {}, Form);
                    // Text outside the signed part that does not read as a checksum line is passed
                    // over, and it is not added to FMalformed.
                    if (Read.Kind != orvanta::TChecksumLine::TKind::Ready)
                        return;
                    TRow Row;
                    Row.Outside = true;
                    Row.Line.Name = std::move(Read.Name);
                    Row.Line.Digest = std::move(Read.Digest);
                    Row.Line.Candidates = std::move(Read.Candidates);
                    AddRow(std::move(Row));
                });
            }
            break;
        }
        case TEvent::TKind::Line:
            if (Event.Line.Malformed)
                ++FMalformed;
            else
                AddRow({std::move(Event.Line), false});
            break;
        case TEvent::TKind::End: FReadFailed = FReadFailed || Event.ReadFailed; break;
        case TEvent::TKind::Done: Done = true; break;
        }
    }
    // Finish writes the final progress text, so this returns before the running figures below
    // could overwrite it.
    if (Done) {
        Finish();
        return;
    }
    // The rate is an average since the start: 3000000 bytes after 1.5 seconds gives 2000000 bytes
    // per second. It is left out during the first half second, which also keeps the divisor away
    // from zero.
    const double Seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - FStartedAt) / 1000.0;
    QString Text = QString("Checking… %1 files, %2").arg(Files).arg(Bytes(BytesRead));
    if (Seconds >= 0.5)
        Text += QString(", %1/s").arg(Bytes(static_cast<std::uint64_t>(static_cast<double>(BytesRead) / Seconds)));
    FProgress->setText(Text);
}

void TCheckWindow::AddRow(TRow Row)
{
    // A row read again after the person confirmed takes the place of the one that waited.
    for (int I = 0; FRereading && I < FEntries->topLevelItemCount(); ++I) {
        QTreeWidgetItem* Item = FEntries->topLevelItem(I);
        const auto Index = Item->data(0, Qt::UserRole).toULongLong();
        TRow& Old = FRows[Index];
        // The line number is compared as well as the name, since one list may give the same name
        // on two lines.
        if (!Row.Outside && Old.Line.LeavesFolder() && Old.Line.Number == Row.Line.Number
            && Old.Line.Name == Row.Line.Name) {
            // Only the tree item goes. Its entry stays in FRows, because the other items hold
            // indexes into that vector and erasing one would shift them. Code that counts or lists
            // entries must therefore walk the tree, not FRows.
            delete FEntries->takeTopLevelItem(I);
            if (I < FFailedShown)
                --FFailedShown;
            break;
        }
    }
    auto* Item = new QTreeWidgetItem;
    // The index this row will have once it is pushed at the end of the function; nothing may be
    // added to FRows in between.
    Item->setData(0, Qt::UserRole, static_cast<qulonglong>(FRows.size()));
    ShowRow(Item, Row);
    const int RowRank = Rank(Row.Line, Row.Outside);
    if (RowRank == 0) {
        // The new failure goes after those already shown, so failures keep the order they arrived
        // in. With two shown it is inserted at index 2, and the count becomes 3.
        FEntries->insertTopLevelItem(FFailedShown++, Item);
    } else if (RowRank == 1) {
        // After the failures, before the first OK.
        int At = FFailedShown;
        while (At < FEntries->topLevelItemCount()
            && Rank(FRows[FEntries->topLevelItem(At)->data(0, Qt::UserRole).toULongLong()].Line, false) != 2)
            ++At;
        FEntries->insertTopLevelItem(At, Item);
    } else {
        FEntries->addTopLevelItem(Item);
    }
    FRows.push_back(std::move(Row));
}

void TCheckWindow::ShowRow(QTreeWidgetItem* Item, const TRow& Row) const
{
    Item->setText(0, QString::fromUtf8(Row.Line.Name));
    Item->setText(1, Algorithms(Row.Line));
    Item->setToolTip(1, Item->text(1));
    Item->setToolTip(0, Item->text(0));
    Item->setText(2, ResultOf(Row.Line, Row.Outside));
}

int TCheckWindow::Awaiting() const
{
    // Counts through the tree, so a waiting row that has been replaced is no longer included.
    int Count = 0;
    for (int I = 0; I < FEntries->topLevelItemCount(); ++I)
        Count += FRows[FEntries->topLevelItem(I)->data(0, Qt::UserRole).toULongLong()].Line.LeavesFolder() ? 1 : 0;
    return Count;
}

QString TCheckWindow::Summary() const
{
    // Either of these two outcomes stands in place of the counts: the list never opened, or its
    // signature led to a refusal.
    if (!FNotOpened.isEmpty())
        return "The list could not be opened: " + FNotOpened;
    if (FRefused)
        return "Nothing was checked: " + FSignatureText;
    std::uintmax_t Ok = 0, Failed = 0, Missing = 0, Unreadable = 0, Leaving = 0, Cancelled = 0, Outside = 0;
    for (int I = 0; I < FEntries->topLevelItemCount(); ++I) {
        const TRow& Row = FRows[FEntries->topLevelItem(I)->data(0, Qt::UserRole).toULongLong()];
        const TListLine& Line = Row.Line;
        if (Row.Outside)
            ++Outside;
        else if (Line.LeavesFolder())
            ++Leaving;
        else if (Line.Read.Cancelled())
            ++Cancelled;
        else if (Line.Missing())
            ++Missing;
        else if (Line.Read.Status != orvanta::TSourceStatus::Ok)
            ++Unreadable;
        else if (Line.Ok())
            ++Ok;
        else
            ++Failed;
    }
    // The OK count is given even when it is zero, while the other parts appear only when they are
    // not: "0 OK, 2 FAILED".
    QStringList Parts{QString("%1 OK").arg(Ok)};
    const auto Part = [&Parts](std::uintmax_t Count, const QString& What) {
        if (Count != 0)
            Parts << QString("%1 %2").arg(Count).arg(What);
    };
    Part(Failed, "FAILED");
    Part(Missing, "missing");
    Part(Unreadable, "unreadable");
    Part(Leaving, "outside the list's folder, not read");
    Part(Cancelled, "not checked (cancelled)");
    Part(Outside, "outside the signed part, not checked");
    QString Text = Parts.join(", ");
    // One malformed line gives "; 1 line is not a checksum line", and three give "; 3 lines are
    // not a checksum line".
    if (FMalformed != 0)
        Text += QString("; %1 %2 not a checksum line").arg(FMalformed).arg(FMalformed == 1 ? "line is" : "lines are");
    if (FReadFailed)
        Text += "; the list could not be read to its end";
    return Text;
}

void TCheckWindow::Finish()
{
    FPoll->stop();
    FRunning = false;
    FCancel->setEnabled(false);
    // No Signature event came although the list was opened, so the label set by the constructor
    // must not go on saying "checking…".
    if (FSignatureText.isEmpty() && FNotOpened.isEmpty())
        FSignatureLabel->setText("Signature: not signed");
    const int Waiting = Awaiting();
    FConfirm->setEnabled(Waiting != 0);
    FCopy->setEnabled(true);
    FProgress->setText(QString("Checked %1 entries").arg(FEntries->topLevelItemCount()));
    FSummaryLabel->setText(Summary());
    // Makes the top row current, unless there is a current row already, which is kept.
    if (FEntries->topLevelItemCount() != 0 && FEntries->currentItem() == nullptr)
        FEntries->setCurrentItem(FEntries->topLevelItem(0));
}

void TCheckWindow::CheckOutside()
{
    std::vector<TListLine> Lines;
    QStringList Names;
    for (int I = 0; I < FEntries->topLevelItemCount(); ++I) {
        const TRow& Row = FRows[FEntries->topLevelItem(I)->data(0, Qt::UserRole).toULongLong()];
        if (!Row.Line.LeavesFolder())
            continue;
        // The lines are copied, so what is handed to Start does not depend on FRows, which grows
        // as the new results come in.
        Lines.push_back(Row.Line);
        // The question names at most ten files but gives the full count: for twelve, it lists ten
        // and then "…".
        if (Names.size() < 10)
            Names << QString::fromUtf8(Row.Line.Name);
    }
    if (Lines.empty())
        return;
    QMessageBox Ask(QMessageBox::Warning, "Names outside the folder",
        QString("%1 of the names in this list lead outside its folder:\n\n%2%3\n\nA list you did not make yourself "
                "can use such names to make you digest files it should not know about. Read them anyway?")
            .arg(Lines.size())
            .arg(Names.join("\n"))
            .arg(static_cast<int>(Lines.size()) > Names.size() ? "\n…" : ""),
        QMessageBox::Yes | QMessageBox::No, this);
    // No is the default button, so pressing Enter straight away reads nothing.
    Ask.setDefaultButton(QMessageBox::No);
    if (Ask.exec() != QMessageBox::Yes)
        return;
    Start(std::move(Lines));
}

QString TCheckWindow::Report() const
{
    QStringList Lines;
    Lines << "Checksum list: " + FShown;
    // Takes the texts as the window shows them, so the report has the same wording and the same
    // order, failures first. The summary label is filled by Finish, which also enables the copy
    // button.
    Lines << FSignatureLabel->text();
    Lines << FSummaryLabel->text();
    Lines << QString();
    for (int I = 0; I < FEntries->topLevelItemCount(); ++I) {
        const QTreeWidgetItem* Item = FEntries->topLevelItem(I);
        // One call with three arguments replaces all the markers in a single pass, so a file name
        // that itself contains "%2" is kept as it is.
        Lines << QString("%1: %2 (%3)").arg(Item->text(0), Item->text(2), Item->text(1));
    }
    return Lines.join('\n') + '\n';
}

void TCheckWindow::CopyReport()
{
    QGuiApplication::clipboard()->setText(Report());
}

void TCheckWindow::closeEvent(QCloseEvent* Event)
{
    Cancel();
    QWidget::closeEvent(Event);
}

void TCheckWindow::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // While a check runs, Escape only stops it and the window stays open with the results so
        // far. Once Finish has cleared FRunning, the next Escape closes it. With a modifier held,
        // the key goes to QWidget.
        if (FRunning)
            Cancel();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(Event);
}
