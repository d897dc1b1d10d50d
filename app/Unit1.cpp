#include "Unit1.h"

#include "Application.h"
#include "CheckWindow.h"
#include "ChosenFile.h"
#include "ClipboardRequest.h"
#include "FolderListWindow.h"
#include "CommandLine.h"
#include "Detached.h"
#include "DigestCheck.h"
#include "FileDigestJob.h"
#include "OffThread.h"
#include "Pictures.h"
#include "ScreenCursor.h"
#include "Unit2.h"

#include "../check/DigestCompare.h"
#include "../check/PastedDigests.h"
#include "../check/BesideFile.h"
#include "../lists/ListFile.h"
#include "../engine/Registry.h"

#include <QClipboard>
#include <QShowEvent>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLocale>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

TForm1* Form1 = nullptr;

namespace {

using orvanta::THashEngine;
using orvanta::THashEngineClass;

constexpr int kClientWidth = 404;
constexpr int kClientHeight = 134;

// The engine components of the layout, in layout order, each with the registry's short
// name of its engine. The layout stores each one's Id, Algorithm and HashSize, equal to
// its class's own (the setters drop them); they are read from the registry.
struct TLayoutEngine {
    THashEngine* TForm1::*Field;
    const char* Name;
    std::string_view Engine;
};

constexpr TLayoutEngine kLayoutEngines[] = {
    {&TForm1::Hash_md41, "Hash_md41", "md4"},
    {&TForm1::Hash_md51, "Hash_md51", "md5"},
    {&TForm1::Hash_ripemd1281, "Hash_ripemd1281", "ripemd128"},
    {&TForm1::Hash_ripemd1601, "Hash_ripemd1601", "ripemd160"},
    {&TForm1::Hash_sha11, "Hash_sha11", "sha1"},
    {&TForm1::Hash_sha2561, "Hash_sha2561", "sha256"},
    {&TForm1::Hash_sha3841, "Hash_sha3841", "sha384"},
    {&TForm1::Hash_sha5121, "Hash_sha5121", "sha512"},
    {&TForm1::Hash_tiger1, "Hash_tiger1", "tiger"},
};

constexpr bool EveryLayoutEngineIsRegistered()
{
    for (const TLayoutEngine& Entry : kLayoutEngines)
        if (!orvanta::IsEngineName(Entry.Engine))
            return false;
    return true;
}
static_assert(EveryLayoutEngineIsRegistered());

QFont ArialFont(int PixelSize, bool Bold = false)
{
    QFont Font("Arial");
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

void SetColours(QWidget* Widget, QColor Base, QColor Text)
{
    QPalette Colours = Widget->palette();
    Colours.setColor(QPalette::Base, Base);
    Colours.setColor(QPalette::Text, Text);
    Widget->setPalette(Colours);
}

QGroupBox* MakeGroupBox(QWidget* Parent, const QString& Caption, QRect Geometry)
{
    auto* Box = new QGroupBox(Caption, Parent);
    Box->setGeometry(Geometry);
    Box->setFont(ArialFont(12, true));
    return Box;
}

// A read-only field claims Ctrl+C for itself even with nothing selected, and then copies
// nothing; with nothing selected the window's shortcut copies the whole digest instead.
class TCopyWholeUnlessSelected : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::ShortcutOverride || !static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy))
            return false;
        return !static_cast<QLineEdit*>(Watched)->hasSelectedText(); // left unaccepted: the shortcut runs
    }
};

// A read-only field: text can be selected and copied but not typed; Tab reaches it, so a
// keyboard or a screen reader can read it again. A file dropped on it goes to the window.
QLineEdit* MakeField(QWidget* Parent, QRect Geometry, const QFont& Font, QColor Base, QColor Text, const QString& Name)
{
    auto* Field = new QLineEdit(Parent);
    Field->setGeometry(Geometry);
    Field->setReadOnly(true);
    Field->setAccessibleName(Name);
    Field->setAcceptDrops(false);
    Field->installEventFilter(new TCopyWholeUnlessSelected(Field));
    Field->setFocusPolicy(Qt::StrongFocus);
    Field->setFont(Font);
    Field->setFrame(false);
    // A flat one-pixel border instead of the sunken frame. Once a style sheet draws the
    // field it also has to name the colours: the palette's base is no longer used for
    // the background.
    Field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(dark); background: %1; color: %2; }")
                             .arg(Base.name(), Text.name()));
    SetColours(Field, Base, Text);
    return Field;
}

// A picture button without caption. A click leaves the focus where it was, as a picture
// button's does; Tab reaches it and Space presses it, for whoever has no mouse.
QToolButton* MakeSpeedButton(QWidget* Parent, QRect Geometry, const QString& Hint, const QString& Picture)
{
    auto* Button = new QToolButton(Parent);
    Button->setGeometry(Geometry);
    Button->setFocusPolicy(Qt::TabFocus);
    Button->setToolTip(Hint);
    Button->setAccessibleName(Hint); // a picture alone says nothing to a screen reader
    const QPixmap Pixmap = orvanta::TransparentPicture(Picture);
    Button->setIcon(QIcon(Pixmap));
    Button->setIconSize(Pixmap.size());
    return Button;
}

// The tooltip that comes up names the button's shortcut ("Calculate Hash (F5)"), and a
// screen reader says the same; the button's hint stays the layout's text.
class TShortcutHint : public QObject {
public:
    TShortcutHint(QToolButton* Button, const QKeySequence& Key)
        : QObject(Button)
        , FText(Button->toolTip() + " (" + Key.toString(QKeySequence::NativeText) + ")")
    {
        Button->setAccessibleDescription(FText);
        Button->installEventFilter(this);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::ToolTip)
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(), FText, static_cast<QWidget*>(Watched));
        return true;
    }

private:
    QString FText;
};

const QString kCompareTitle = QStringLiteral("Compare with clipboard");

// The last component of a name, as bytes.
std::string BaseNameOf(std::string_view FileName)
{
    const std::size_t Slash = FileName.rfind('/');
    return std::string(Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1));
}

// The one file a drop names, or nothing when it names several or something that is not
// on this machine. Whether it is a folder is asked once it is dropped, off the window's
// thread: a look while it hovers could hold the window on a file system that does not
// answer.
std::optional<orvanta::TChosenFile> OneLocalFile(const QMimeData& Dropped)
{
    const QList<QUrl> Urls = Dropped.urls();
    if (Urls.size() != 1)
        return std::nullopt;
    orvanta::TChosenResult Named = orvanta::ChosenFileFromDrop(Urls.front());
    if (Named.Status != orvanta::TChosenStatus::Ok)
        return std::nullopt;
    return std::move(Named.File);
}

using orvanta::RunOffThread;

} // namespace

bool TForm1::ThreadsStillAtWork() noexcept
{
    return orvanta::DetachedAtWork();
}

TForm1::TForm1(QWidget* Parent)
    : QWidget(Parent,
          Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(orvanta::kApplicationTitle);
    setWindowIcon(orvanta::ProgramIcon());
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont WindowFont("MS Sans Serif");
    WindowFont.setPixelSize(11);
    setFont(WindowFont);
    QPalette Colours = palette();
    Colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(Colours);

    GroupBox1 = MakeGroupBox(this, " File ", {2, 0, 370, 41});
    EditFile = MakeField(GroupBox1, {3, 14, 361, 21}, ArialFont(12), Qt::white, Qt::black, "File");

    GroupBox2 = MakeGroupBox(this, " Algorithm ", {2, 85, 111, 45});
    CBoxHash = new QComboBox(GroupBox2);
    CBoxHash->setGeometry(3, 16, 105, 23);
    CBoxHash->setEditable(false);
    CBoxHash->setAccessibleName("Algorithm");
    CBoxHash->setFont(ArialFont(12));
    SetColours(CBoxHash, Qt::white, Qt::black);
    QPalette ListColours = CBoxHash->palette(); // a drop-down list draws its face as a button
    ListColours.setColor(QPalette::Button, Qt::white);
    ListColours.setColor(QPalette::ButtonText, Qt::black);
    CBoxHash->setPalette(ListColours);
    CBoxHash->setItemDelegate(new QStyledItemDelegate(CBoxHash)); // honours the item height
    for (const orvanta::TAlgorithmChoice& Row : orvanta::AlgorithmChoices()) {
        CBoxHash->addItem(QString::fromUtf8(Row.ItemText.data(), static_cast<qsizetype>(Row.ItemText.size())));
        CBoxHash->setItemData(CBoxHash->count() - 1, QSize(0, 15), Qt::SizeHintRole);
    }
    CBoxHash->setCurrentIndex(0);

    GroupBox3 = MakeGroupBox(this, " Hash ", {2, 42, 399, 41});
    GroupBox3->setToolTip(" Upper Case Chars Set");
    EditHash = MakeField(GroupBox3, {3, 14, 390, 20}, ArialFont(11), Qt::black, QColor(0, 255, 0), "Hash");
    EditHash->setContextMenuPolicy(Qt::CustomContextMenu);

    SBOpen = MakeSpeedButton(this, {374, 10, 28, 28}, "Open File", ":/pictures/open.png");
    SBHash = MakeSpeedButton(this, {120, 90, 42, 42}, "Calculate Hash", ":/pictures/calculator.png");
    SBInfo = MakeSpeedButton(this, {362, 90, 38, 38}, "Info", ":/pictures/logo.png");
    SBInfo->setAutoRaise(true);

    // Every control in reading order, top to bottom: the file and where to open one, the
    // algorithm and the button that computes, the digest, then the Info button. The list
    // keeps the focus at start.
    QWidget::setTabOrder(EditFile, SBOpen);
    QWidget::setTabOrder(SBOpen, CBoxHash);
    QWidget::setTabOrder(CBoxHash, SBHash);
    QWidget::setTabOrder(SBHash, EditHash);
    QWidget::setTabOrder(EditHash, SBInfo);
    CBoxHash->setFocus(Qt::OtherFocusReason);

    connect(SBOpen, &QToolButton::clicked, this, [this] {
        if (!JobInProgress())
            orvanta::RunHandler(this, [this] { SBOpenClick(); });
    });
    connect(SBHash, &QToolButton::clicked, this, [this] {
        if (!JobInProgress())
            orvanta::RunHandler(this, [this] { SBHashClick(); });
    });
    connect(SBInfo, &QToolButton::clicked, this, [this] {
        if (!JobInProgress())
            orvanta::RunHandler(this, [this] { SBInfoClick(); });
    });
    connect(EditHash, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) { ShowHashMenu(At); });
    EditHash->installEventFilter(this);
    setAcceptDrops(true);
    CreateShortcuts();

    CreateEngineComponents();

    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateEngineComponents()
{
    for (const TLayoutEngine& Entry : kLayoutEngines) {
        const orvanta::TEngineEntry& Registered = orvanta::EngineNamed(Entry.Engine);
        THashEngine* Engine = Registered.Class().Create(&FComponents);
        Engine->LoadProperties({{"Name", std::string(Entry.Name)}, {"Id", Registered.Id},
            {"Algorithm", std::string(Registered.EngineName)},
            {"HashSize", static_cast<std::int32_t>(8 * Registered.DigestBytes)}});
        this->*Entry.Field = Engine;
    }
}

void TForm1::CreateShortcuts()
{
    const auto Bind = [this](const QKeySequence& Key, void (TForm1::*Handler)()) {
        // The splash may hold the activation for its second and a half: the keys work
        // from it too. A modal window still blocks them.
        auto* Shortcut = new QShortcut(Key, this);
        Shortcut->setContext(Qt::ApplicationShortcut);
        connect(Shortcut, &QShortcut::activated, this, [this, Handler] {
            if (!JobInProgress()) // never a second job inside the first
                orvanta::RunHandler(this, [this, Handler] { (this->*Handler)(); });
        });
    };
    const QKeySequence Open(Qt::CTRL | Qt::Key_O), Compute(Qt::Key_F5), Info(Qt::Key_F1);
    Bind(Open, &TForm1::SBOpenClick);
    Bind(Compute, &TForm1::SBHashClick);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_Return), &TForm1::SBHashClick);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), &TForm1::SBHashClick);
    Bind(Info, &TForm1::SBInfoClick);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_C), &TForm1::CopyDigest);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::CompareWithClipboard);
    Bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &TForm1::CompareWithBesideList);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::SaveChecksumFile);
    Bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TForm1::MakeFolderList);
    Bind(QKeySequence(Qt::CTRL | Qt::Key_L), &TForm1::CheckChecksumList);
    new TShortcutHint(SBOpen, Open);
    new TShortcutHint(SBHash, Compute);
    new TShortcutHint(SBInfo, Info);
}

void TForm1::FormCreate()
{
    // The splash owes the window nothing: it closes and frees itself on its timer.
    auto* Splash = new TAboutBox(this);
    Splash->ShowAsSplash();
    Splash->Timer1->start();
}

void TForm1::SBOpenClick()
{
    if (!OpenDialog1.Execute(this))
        return;
    const QString Picked = OpenDialog1.FileName();
    if (!Picked.contains(QChar::ReplacementCharacter)) {
        ChooseFile(Picked); // its UTF-8 is its name
        return;
    }
    // The dialog decoded a name that is not UTF-8: its bytes are found again in a listing
    // of the folder, off this thread.
    OpenDialog1.Accept(FChosenDisplay);
    RunOffThread<orvanta::TChosenResult>(
        this, [Picked] { return orvanta::ChosenFileFromDialog(Picked); },
        [this](const orvanta::TChosenResult& Named) {
            if (Named.Status == orvanta::TChosenStatus::Ok)
                ChooseFileBytes(Named.File.Bytes(), Named.File.Display());
            else
                orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error", "Unable to open file", Named.Message);
        });
}

void TForm1::SBHashClick()
{
    if (OpenDialog1.FileName().isEmpty()) {
        orvanta::ShowMessageBox(this, QMessageBox::Warning, "Warning", "Open first the file !");
        return;
    }
    // The default cursor comes back however the job ends, an escaping error included.
    const orvanta::TScreenCursorScope HourGlass(Qt::WaitCursor);
    ClearDigest();
    // One pass so the cleared field and the hourglass are painted before the job holds
    // the thread; clicks wait until the job is done (or, on a long one, are dropped), so
    // none can start a second job inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (const orvanta::TAlgorithmChoice* Row = orvanta::AlgorithmChoiceAt(CBoxHash->currentIndex())) {
        ComputeFileDigest(*Row->EngineClass, Row->DigestBytes);
        if (!EditHash->text().isEmpty()) {
            ShowDigest(orvanta::EngineOfChoice(*Row), EditHash->text().toStdString());
            LookBeside(); // again: the lists may have come or changed since the file was chosen
        }
    }
}

void TForm1::SBInfoClick()
{
    if (AboutBox.isNull())
        AboutBox = new TAboutBox(this);
    AboutBox->ShowModal();
}

void TForm1::ComputeFileDigest(const THashEngineClass& EngineClass, std::size_t DigestBytes)
{
    for (const orvanta::TAlgorithmChoice& Row : orvanta::AlgorithmChoices()) {
        if (Row.EngineClass != &EngineClass || Row.DigestBytes != DigestBytes)
            continue;
        const orvanta::TEngineEntry& Engine = orvanta::EngineOfChoice(Row);
        if (RunDigestJob({&Engine}))
            EditHash->setText(QString::fromStdString(KnownDigest(Engine)));
        return;
    }
    throw std::logic_error("the algorithm list has no row for that engine class");
}

namespace {

// What a digest job's thread shares with the window. The thread touches nothing else, so
// a job the user gave up on (a file system that no longer answers) may end whenever, or
// never, without reaching the window or anything it owns.
struct TJobRun {
    enum class TStep {
        Opening, // the thread opens the file
        Opened,  // the file is open: the window chooses what to compute and makes the engines
        Reading, // the thread reads, through the engines made (none: it only closes the file)
        Skipped, // nothing is read: the window gave the job up before it was opened
        Done,    // the thread has finished with the job
    };
    // The engines are made for Owner, on its thread, once the file is open.
    TJobRun(std::string FileName, orvanta::TComponent* Owner)
        : Job({}, std::move(FileName), Owner)
    {
    }
    // J1: the job is used by one thread at a time: by the job's thread while Step is
    // Opening or Reading, by the window's while it is Opened, Skipped or Done. Every change
    // of Step is made under Lock, and each side reads Step under Lock before it touches
    // the job, so the lock orders every write of the one before the reads of the other.
    orvanta::TFileDigestsJob Job;
    std::mutex Lock;
    std::condition_variable Decided; // Step left Opened
    TStep Step = TStep::Opening;     // under Lock
    bool GivenUp = false;            // under Lock: the window no longer waits for the job
    std::exception_ptr Failure;      // written by the job's thread before Done
};

void RunJobThread(const std::shared_ptr<TJobRun>& Run)
{
    using TStep = TJobRun::TStep;
    try {
        if (Run->Job.Open()) {
            std::unique_lock Hold(Run->Lock);
            Run->Step = Run->GivenUp ? TStep::Skipped : TStep::Opened;
            Run->Decided.wait(Hold, [&] { return Run->Step != TStep::Opened; });
            const bool Read = Run->Step == TStep::Reading;
            Hold.unlock();
            if (Read)
                Run->Job.Run();
        }
    } catch (...) {
        Run->Failure = std::current_exception();
    }
    const std::lock_guard Hold(Run->Lock);
    Run->Step = TStep::Done;
}

} // namespace

bool TForm1::RunDigestJob(const std::vector<const orvanta::TEngineEntry*>& Engines, bool ReuseKnown)
{
    using TStep = TJobRun::TStep;
    const QString Chosen = OpenDialog1.FileName();
    auto Run = std::make_shared<TJobRun>(ChosenBytes(), &FComponents);
    orvanta::StartDetached([Run] { RunJobThread(Run); });

    // What is computed is chosen once the file is open, from the version the job will
    // read: digests known of that same version are not computed again, and when the
    // file changed since they were taken, every row asked for is.
    std::vector<const orvanta::TEngineEntry*> Computed;
    bool Read = false;
    std::int64_t Size = -1; // as the file announced it when opened
    const auto Decide = [&] {
        const bool Same = ReuseKnown && FKnown.FileName == Chosen && FKnown.Vouched
            && FKnown.Version == Run->Job.Version();
        for (const orvanta::TEngineEntry* Engine : Engines)
            if (!Same || KnownDigest(*Engine).empty())
                Computed.push_back(Engine);
        std::vector<const THashEngineClass*> Classes;
        for (const orvanta::TEngineEntry* Engine : Computed)
            Classes.push_back(&Engine->Class());
        // Made by this thread, owned by the window, as every run's engine is.
        Run->Job.MakeEngines(Classes);
        Size = Run->Job.SizeHint();
        Read = true;
    };
    const TBusy::TState Ended = WaitAlive(
        [&] {
            const std::lock_guard Hold(Run->Lock);
            if (Run->Step == TStep::Opened) {
                Decide();
                Run->Step = TStep::Reading;
                Run->Decided.notify_one();
            }
            return Run->Step == TStep::Done;
        },
        [&] { Run->Job.Cancel(); },
        // BytesDone is the one figure the reading thread updates as it goes (an atomic).
        [&]() -> std::optional<std::pair<std::uint64_t, std::int64_t>> {
            if (!Read)
                return std::nullopt;
            return std::pair{Run->Job.BytesDone(), Size};
        });
    if (Ended == TBusy::TState::GivenUp) {
        // The thread may be held by the file system for good: it keeps the job and its
        // engines, and ends alone whenever it can.
        const std::lock_guard Hold(Run->Lock);
        Run->GivenUp = true;
        if (Run->Step == TStep::Opened) {
            Run->Step = TStep::Skipped;
            Run->Decided.notify_one();
        }
        Run->Job.KeepEngines();
        ClearDigest();
        return false;
    }
    if (Run->Failure)
        std::rethrow_exception(Run->Failure);
    orvanta::TFileDigestsJob& Job = Run->Job;
    if (Job.Cancelled() || Ended == TBusy::TState::Cancelled) {
        ClearDigest();
        return false;
    }
    if (Job.Status() != orvanta::TFileDigestStatus::Ok) {
        const QString Reason = QString::fromStdString(orvanta::DescribeFailure(Job.Reason(), Job.Error()));
        orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error",
            Job.Status() == orvanta::TFileDigestStatus::OpenFailed ? "Unable to open file" : "Unable to read file",
            Reason);
        return false;
    }
    if (!Read || Computed.empty())
        return true; // all of it known of this very version
    // Digests of another file, or of another version of this one, are forgotten.
    const bool Vouched = Job.SizeHint() >= 0 && Job.BytesDone() == static_cast<std::uint64_t>(Job.SizeHint());
    if (FKnown.FileName != Chosen || !(FKnown.Version == Job.Version()) || !Vouched || !FKnown.Vouched)
        FKnown = {Chosen, Job.Version(), std::vector<std::string>(orvanta::Engines().size()), Vouched};
    for (std::size_t I = 0; I < Computed.size(); ++I)
        FKnown.Digests[orvanta::EngineIndex(*Computed[I])] = Job.Digests()[I];
    return true;
}

TForm1::TBusy::TState TForm1::WaitAlive(
    const std::function<bool()>& Finished, const std::function<void()>& Cancel, const TBusy::TProgress& Progress)
{
    using TState = TBusy::TState;
    if (Finished())
        return TState::Finished;
    // The window goes on repainting and answering the desktop and screen readers while
    // it waits; what the user types or clicks is dropped (see eventFilter), but Escape
    // and closing the window, which cancel.
    QEventLoop Loop;
    TBusy Busy;
    Busy.Cancel = Cancel;
    Busy.Progress = Progress;
    FBusy = &Busy;
    FCloseAfterJob = false;
    qApp->installEventFilter(this);
    const QString Title = windowTitle();
    bool ShowsProgress = false;
    QElapsedTimer Clock, Shown;
    Clock.start();
    QTimer Poll;
    connect(&Poll, &QTimer::timeout, &Loop, [&] {
        if (Finished()) {
            Busy.State = Busy.State == TState::Waiting ? TState::Finished : Busy.State;
            Loop.quit();
            return;
        }
        // A short job looks as it always did: the field stays empty, the hourglass shows.
        // Then ten times a second, which a screen reader can follow.
        if (Progress && Clock.elapsed() >= 300 && (!ShowsProgress || Shown.elapsed() >= 100)) {
            Shown.start();
            if (!ShowProgress())
                EditHash->setText(QString("Opening\u2026")); // the file system has not answered yet
            ShowsProgress = Busy.ShowsProgress = true;
        }
        // Cancelled: the thread stops at its next piece; one that does not come back soon
        // is held by the file system, and the window stops waiting for it.
        if (Busy.State == TState::Cancelled && Busy.CancelledAt.elapsed() >= 500) {
            Busy.State = TState::GivenUp;
            Loop.quit();
        }
    });
    Poll.start(10);
    Loop.exec();
    qApp->removeEventFilter(this);
    FBusy = nullptr;
    if (ShowsProgress) {
        setWindowTitle(Title);
        EditHash->clear();
    }
    // Taken once: a window that outlives that close must not close after its next job.
    if (std::exchange(FCloseAfterJob, false))
        QTimer::singleShot(0, this, &QWidget::close);
    return Busy.State;
}

void TForm1::CancelBusy()
{
    if (FBusy == nullptr || FBusy->State != TBusy::TState::Waiting)
        return;
    FBusy->State = TBusy::TState::Cancelled;
    FBusy->CancelledAt.start();
    if (FBusy->Cancel)
        FBusy->Cancel();
}

bool TForm1::ShowProgress()
{
    if (FBusy == nullptr || !FBusy->Progress)
        return false;
    const std::optional<std::pair<std::uint64_t, std::int64_t>> Figures = FBusy->Progress();
    if (!Figures)
        return false;
    const auto [Done, Size] = *Figures;
    const QLocale Locale;
    QString Text;
    if (Size > 0) {
        const auto Percent = static_cast<int>(std::min<std::uint64_t>(100, Done * 100 / static_cast<std::uint64_t>(Size)));
        Text = QString("Computing\u2026 %1 % of %2")
                   .arg(Percent)
                   .arg(Locale.formattedDataSize(Size, 1, QLocale::DataSizeSIFormat));
        setWindowTitle(QString("%1 % \u2013 %2").arg(Percent).arg(orvanta::kApplicationTitle));
    } else {
        Text = QString("Computing\u2026 %1 read")
                   .arg(Locale.formattedDataSize(static_cast<qint64>(Done), 1, QLocale::DataSizeSIFormat));
    }
    EditHash->setText(Text);
    return true;
}

std::string TForm1::KnownDigest(const orvanta::TEngineEntry& Engine) const
{
    const std::size_t Index = orvanta::EngineIndex(Engine);
    if (FKnown.FileName != OpenDialog1.FileName() || Index >= FKnown.Digests.size())
        return {};
    return FKnown.Digests[Index];
}

namespace {

// "BA7816BF 8F01CFEA ...": a long digest read eight digits at a time.
QString Grouped(const std::string& Digest)
{
    QString Text;
    for (std::size_t I = 0; I < Digest.size(); I += 8)
        Text += (I == 0 ? "" : " ") + QString::fromStdString(Digest.substr(I, 8));
    return Text;
}

} // namespace

void TForm1::ShowDigest(const orvanta::TEngineEntry& Engine, const std::string& Digest)
{
    // The list follows an algorithm it offers; one it does not offer (a match under an
    // algorithm outside it) leaves the list, and the field's description names it.
    if (const orvanta::TAlgorithmChoice* Choice = orvanta::FindChoiceOfEngine(Engine)) {
        const int Row = static_cast<int>(Choice - orvanta::AlgorithmChoices().data());
        if (CBoxHash->currentIndex() != Row)
            CBoxHash->setCurrentIndex(Row);
    }
    EditHash->setText(QString::fromStdString(Digest));
    EditHash->setCursorPosition(0);
    FShownDigest = {OpenDialog1.FileName(), ChosenBytes(), &Engine};
    // Says what made the digest, which the list no longer does once it changes.
    const QString Description = Grouped(Digest) + "\n"
        + QString("%1 of %2").arg(QString::fromStdString(orvanta::AlgorithmLabel(Engine)),
            QFileInfo(OpenDialog1.FileName()).fileName());
    EditHash->setToolTip(Description);
    EditHash->setAccessibleDescription(Description);
    // A screen reader reads the field that takes the focus: the digest is what was asked.
    EditHash->setFocus(Qt::OtherFocusReason);
}

void TForm1::ClearDigest()
{
    EditHash->clear();
    EditHash->setToolTip({});
    EditHash->setAccessibleDescription({});
    FShownDigest = {};
}

void TForm1::ChooseFile(const QString& FileName)
{
    ChooseFileBytes(QFile::encodeName(FileName).toStdString(), FileName);
}

void TForm1::ChooseFileBytes(std::string Bytes, const QString& Shown)
{
    OpenDialog1.Accept(Shown);
    FChosenBytes = std::move(Bytes);
    FChosenDisplay = Shown;
    EditFile->setText(Shown);
    ClearDigest();
    FBeside = {};
    LookBeside();
}

std::string TForm1::ChosenBytes() const
{
    // The name's own bytes when the window chose it; a name set on the dialog alone is
    // taken as the system encodes it.
    return OpenDialog1.FileName() == FChosenDisplay ? FChosenBytes : QFile::encodeName(OpenDialog1.FileName()).toStdString();
}

void TForm1::CheckThenChoose(std::string Bytes, const QString& Shown, std::function<void(const QString&)> Refuse)
{
    struct TLook {
        orvanta::TReadableCheck Check;
        bool IsList = false;
    };
    // What it is is asked of the file system off this thread: one that does not answer
    // must not hold the window. A checksum list opens the window that checks it; the
    // open dialog still chooses a list as any file to digest.
    RunOffThread<TLook>(
        this, [Bytes] { return TLook{orvanta::CheckReadable(Bytes), orvanta::lists::IsChecksumListFile(Bytes)}; },
        [this, Bytes, Shown, Refuse = std::move(Refuse)](const TLook& Look) {
            const orvanta::TReadableCheck& Check = Look.Check;
            if (Check.Status == orvanta::TSourceStatus::OpenFailed && Check.Error == EISDIR) {
                Refuse(QString());
                return;
            }
            if (Look.IsList) {
                OpenCheckWindow(Bytes, Shown);
                return;
            }
            ChooseFileBytes(Bytes, Shown);
            if (Check.Status != orvanta::TSourceStatus::Ok)
                Refuse(QString::fromStdString(orvanta::DescribeFailure(Check.Status, Check.Error)));
        });
}

void TForm1::CheckChecksumList()
{
    const QString Picked = QFileDialog::getOpenFileName(this, "Check a checksum list", QString(),
        "Checksum lists (*SUMS *sums.txt *.md5 *.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.b2 *.b3 *sum *.DIGESTS "
        "*CHECKSUM *CHECKSUMS *.sha3-*);;All files (*)");
    if (Picked.isEmpty())
        return;
    OpenCheckWindow(QFile::encodeName(Picked).toStdString(), Picked);
}

void TForm1::OpenCheckWindow(const std::string& Bytes, const QString& Shown)
{
    // Opened once this window shows, so that the check stands beside it.
    if (!isVisible()) {
        FArgumentMessage = [this, Bytes, Shown] { OpenCheckWindow(Bytes, Shown); };
        return;
    }
    orvanta::TSignatureOptions Signature;
    Signature.Keyrings = FKeyrings;
    auto* Check = new TCheckWindow(this, Bytes, Shown, std::move(Signature));
    connect(Check, &TCheckWindow::DigestOfListAsked, this, [this](const std::string& List, const QString& ListShown) {
        if (FBusy != nullptr)
            return;
        ChooseFileBytes(List, ListShown);
        raise();
        activateWindow();
        orvanta::RunHandler(this, [this] { SBHashClick(); });
    });
    Check->show();
}

void TForm1::ChooseFileFromCommandLine(const std::string& Argument)
{
    FArgumentMessage = nullptr;
    // Told once the window shows, so that the box has a window to stand on.
    const auto Tell = [this](std::function<void()> Message) {
        if (isVisible())
            QTimer::singleShot(0, this, std::move(Message));
        else
            FArgumentMessage = std::move(Message);
    };
    const orvanta::TChosenResult Named = orvanta::ChosenFileFromArgument(Argument);
    if (Named.Status != orvanta::TChosenStatus::Ok) {
        Tell([this, Message = Named.Message] {
            orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error", "Unable to open file", Message);
        });
        return;
    }
    const QString FileName = Named.File.Display();
    CheckThenChoose(Named.File.Bytes(), FileName, [this, Tell, FileName, Bytes = Named.File.Bytes()](const QString& Reason) {
        if (Reason.isEmpty()) { // a folder: its checksum list is offered
            Tell([this, Bytes, FileName] { OpenFolderListWindow(Bytes, FileName); });
            return;
        }
        Tell([this, Reason] {
            orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error", "Unable to open file", Reason);
        });
    });
}

void TForm1::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (QWindow* Window = windowHandle())
        Window->installEventFilter(this);
    // Told once the window shows, so that the box has a window to stand on.
    if (FArgumentMessage)
        QTimer::singleShot(0, this, [Message = std::exchange(FArgumentMessage, nullptr)] { Message(); });
}

void TForm1::CopyDigest()
{
    const QString Text = EditHash->hasSelectedText() ? EditHash->selectedText() : EditHash->text();
    if (!Text.isEmpty()) // nothing shown leaves the clipboard as it was
        QGuiApplication::clipboard()->setText(Text);
}

void TForm1::CopyDigestInLowerCase()
{
    if (!EditHash->text().isEmpty())
        QGuiApplication::clipboard()->setText(EditHash->text().toLower());
}

void TForm1::CopyChecksumLine()
{
    if (FShownDigest.Engine == nullptr || EditHash->text().isEmpty())
        return;
    const std::string Line = orvanta::ChecksumLine(
        *FShownDigest.Engine, EditHash->text().toStdString(), BaseNameOf(FShownDigest.Bytes));
    QGuiApplication::clipboard()->setText(QString::fromStdString(Line));
}

void TForm1::CompareWithClipboard()
{
    const orvanta::TAlgorithmChoice* Row = orvanta::AlgorithmChoiceAt(CBoxHash->currentIndex());
    if (OpenDialog1.FileName().isEmpty() || Row == nullptr) {
        SBHashClick(); // says what is missing, as the compute button does
        return;
    }
    // The clipboard first: a file is not read for nothing.
    const std::optional<QString> Clipboard = ClipboardText();
    if (!Clipboard)
        return;
    const std::string BaseName = BaseNameOf(ChosenBytes());
    JudgeAndShow(orvanta::ReadPastedDigests(Clipboard->toStdString(), BaseName, orvanta::EngineOfChoice(*Row)),
        kCompareTitle);
}

void TForm1::CompareWithBesideList()
{
    if (FBeside.Lists.empty() || FBeside.Bytes != ChosenBytes() || OpenDialog1.FileName().isEmpty())
        return;
    const orvanta::TBesideList& List = FBeside.Lists.front();
    JudgeAndShow(List.Digests, "Compare with " + QString::fromStdString(List.FileName));
}

void TForm1::JudgeAndShow(const orvanta::TPastedDigests& Pasted, const QString& Title)
{
    if (!Pasted.Problem.empty()) {
        orvanta::ShowMessageBox(this, QMessageBox::Warning, Title, QString::fromStdString(Pasted.Problem));
        return;
    }

    // Every engine the text needs, in one read; one known of the very version the job
    // opens is not computed again.
    {
        const std::vector<const orvanta::TEngineEntry*> Needed = Pasted.Needed();
        const orvanta::TScreenCursorScope HourGlass(Qt::WaitCursor);
        ClearDigest();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!RunDigestJob(Needed, true))
            return; // the job has said why there is no digest, or the user cancelled
    }

    const orvanta::TPastedVerdict Verdict = orvanta::JudgePasted(
        Pasted, [&](const orvanta::TEngineEntry& Engine) { return KnownDigest(Engine); },
        [](const orvanta::TEngineEntry& Engine) { return orvanta::AlgorithmLabel(Engine); });
    // The field never shows a digest under another algorithm's name: the list follows
    // the algorithm that matched, or stays when it was one of those tried.
    ShowDigest(*Verdict.Shown, KnownDigest(*Verdict.Shown));

    const auto Html = [](const std::string& Text) { return QString::fromStdString(Text).toHtmlEscaped(); };
    QString Details;
    for (const std::string& Note : Verdict.Notes)
        Details += QString("<p>%1</p>").arg(Html(Note));
    for (const orvanta::TVerdictSection& Section : Verdict.Sections)
        Details += QString("<p>%1</p><pre style=\"font-family: monospace\">%2</pre>")
                       .arg(Html(Section.Title), Html(Section.Aligned));
    orvanta::ShowMessageBox(this, Verdict.Match ? QMessageBox::Information : QMessageBox::Warning, Title,
        QString::fromStdString(Verdict.Headline), Details);
}

void TForm1::LookBeside()
{
    const std::string Bytes = ChosenBytes();
    const orvanta::TAlgorithmChoice* Row = orvanta::AlgorithmChoiceAt(CBoxHash->currentIndex());
    if (Bytes.empty() || Row == nullptr)
        return;
    const orvanta::TEngineEntry* Chosen = &orvanta::EngineOfChoice(*Row);
    orvanta::TSignatureOptions Signature;
    Signature.Keyrings = FKeyrings;
    RunOffThread<std::vector<orvanta::TBesideList>>(
        this, [Bytes, Chosen, Signature] { return orvanta::FindBesideLists(Bytes, *Chosen, Signature); },
        [this, Bytes](const std::vector<orvanta::TBesideList>& Lists) {
            if (Bytes != ChosenBytes())
                return; // another file was chosen meanwhile
            FBeside = {Bytes, Lists};
            SayBeside();
        });
}

void TForm1::SayBeside()
{
    if (FShownDigest.Engine == nullptr || FBeside.Bytes != FShownDigest.Bytes || EditHash->text().isEmpty())
        return;
    // What a list beside the file says of the digest just computed goes where a screen
    // reader reads it with the digest (the field's description) and in its tooltip; a
    // list that disagrees is shown at once as well.
    QString Said;
    bool Differs = false;
    using TKind = orvanta::TSignatureVerdict::TKind;
    for (const orvanta::TBesideList& List : FBeside.Lists) {
        const QString Name = QString::fromStdString(List.FileName);
        const QString Signature = QString::fromStdString(List.Signature.Describe());
        // A list its signature refuses vouches for nothing, which is shown at once, as a
        // list that disagrees is.
        if (List.Signature.Kind == TKind::Bad || List.Signature.Kind == TKind::Unchecked) {
            Said += QString("\n%1 beside it: %2").arg(Name, Signature);
            Differs = true;
            continue;
        }
        const orvanta::TBesideVerdict Says
            = orvanta::BesideListSays(List, *FShownDigest.Engine, EditHash->text().toStdString());
        if (Says == orvanta::TBesideVerdict::NoLine)
            continue;
        Differs = Differs || Says == orvanta::TBesideVerdict::Differ;
        Said += QString("\n%1 beside it: %2")
                    .arg(Name, Says == orvanta::TBesideVerdict::Match ? "the digests match" : "the digests differ");
        if (List.Signature.Kind != TKind::NotSigned)
            Said += " (" + Signature + ")";
    }
    if (Said.isEmpty())
        return;
    const QString Description = EditHash->accessibleDescription() + Said;
    EditHash->setToolTip(Description);
    EditHash->setAccessibleDescription(Description);
    if (Differs && isVisible())
        QToolTip::showText(EditHash->mapToGlobal(QPoint(0, EditHash->height())), Description, EditHash);
}

std::optional<QString> TForm1::ClipboardText()
{
    // The owner of the clipboard may answer late or never: the window stays alive while
    // it asks, and Escape gives up.
    orvanta::TClipboardRequest Request;
    std::optional<QString> Text;
    bool Silent = false;
    connect(&Request, &orvanta::TClipboardRequest::Answered, this, [&](const QString& Answer) { Text = Answer; });
    connect(&Request, &orvanta::TClipboardRequest::NoAnswer, this, [&] { Silent = true; });
    Request.Start();
    const orvanta::TScreenCursorScope HourGlass(Qt::WaitCursor);
    const TBusy::TState Ended = WaitAlive([&] { return Text.has_value() || Silent; }, [&] { Request.Cancel(); });
    if (Ended != TBusy::TState::Finished)
        return std::nullopt;
    if (Silent) {
        orvanta::ShowMessageBox(this, QMessageBox::Warning, kCompareTitle, "The clipboard did not answer.",
            "The program that holds the clipboard did not send its text within two seconds. Copy the digest "
            "again, or close that program, and compare once more.");
        return std::nullopt;
    }
    return Text;
}

QMenu* TForm1::CreateHashMenu()
{
    auto* Menu = new QMenu(EditHash);
    const bool Shown = !EditHash->text().isEmpty();
    const auto Add = [&](const QString& Text, const QKeySequence& Key, void (TForm1::*Handler)(), bool Enabled) {
        QAction* Action = Menu->addAction(
            Text, this, [this, Handler] { orvanta::RunHandler(this, [this, Handler] { (this->*Handler)(); }); });
        // Shown as a reminder; the window's own shortcuts do the work.
        Action->setShortcut(Key);
        Action->setShortcutContext(Qt::WidgetShortcut);
        Action->setShortcutVisibleInContextMenu(true);
        Action->setEnabled(Enabled);
    };
    Add("Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &TForm1::CopyDigest, Shown);
    Add("Copy in lower case", {}, &TForm1::CopyDigestInLowerCase, Shown);
    Add("Copy as checksum line", {}, &TForm1::CopyChecksumLine, Shown && FShownDigest.Engine != nullptr);
    Menu->addSeparator();
    Add("Compare with clipboard", QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::CompareWithClipboard, true);
    if (!FBeside.Lists.empty() && FBeside.Bytes == ChosenBytes())
        Add("Compare with " + QString::fromStdString(FBeside.Lists.front().FileName),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), &TForm1::CompareWithBesideList, true);
    Menu->addSeparator();
    Add("Save checksum file\u2026", QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::SaveChecksumFile,
        Shown && FShownDigest.Engine != nullptr);
    Add("Check a checksum list\u2026", QKeySequence(Qt::CTRL | Qt::Key_L), &TForm1::CheckChecksumList, true);
    Add("Make a checksum list of a folder\u2026", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        &TForm1::MakeFolderList, true);
    Menu->addSeparator();
    QAction* SelectAll = Menu->addAction("Select All", EditHash, &QLineEdit::selectAll);
    SelectAll->setEnabled(Shown);
    return Menu;
}

namespace {

// A file offered by drag and drop is taken as a copy (or a link), never moved: a source
// that deletes what it moved would take the user's file away.
bool AcceptWithoutMove(QDropEvent* Event)
{
    for (const Qt::DropAction Action : {Qt::CopyAction, Qt::LinkAction}) {
        if (Event->possibleActions() & Action) {
            Event->setDropAction(Action);
            Event->accept();
            return true;
        }
    }
    Event->ignore();
    return false;
}

} // namespace

// Decided while hovering, so that the cursor already tells a refused drop.
void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    dragMoveEvent(Event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* Event)
{
    FRefusedDrag = TRefusal::None;
    if (!OneLocalFile(*Event->mimeData()))
        FRefusedDrag = TRefusal::NotOneFile;
    else if (!AcceptWithoutMove(Event))
        FRefusedDrag = TRefusal::MoveOnly;
    if (FRefusedDrag != TRefusal::None)
        Event->ignore();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    FRefusedDrag = TRefusal::None;
    const std::optional<orvanta::TChosenFile> File = OneLocalFile(*Event->mimeData());
    const TRefusal Refusal = !File ? TRefusal::NotOneFile : !AcceptWithoutMove(Event) ? TRefusal::MoveOnly : TRefusal::None;
    if (Refusal != TRefusal::None) {
        Event->ignore();
        // Once the drop is over: a modal box inside it would hold up the program it came from.
        QTimer::singleShot(0, this, [this, Refusal] { RefuseFile(Refusal); });
        return;
    }
    // A folder opens the window that makes its checksum list; a file that cannot be read
    // is chosen, and the compute button says why.
    CheckThenChoose(File->Bytes(), File->Display(), [this, Bytes = File->Bytes(), Shown = File->Display()](const QString& Reason) {
        if (Reason.isEmpty())
            OpenFolderListWindow(Bytes, Shown);
    });
}

void TForm1::RefuseFile(TRefusal Refusal)
{
    orvanta::ShowMessageBox(this, QMessageBox::Warning, "Warning",
        Refusal == TRefusal::MoveOnly
            ? "The drag offered only to move the file. Orvanta takes a file only as a copy or a link, so that it "
              "stays where it is: hold Ctrl (or Shift+Ctrl) while you drop it."
            : "Drop one file or one folder here: something on this computer, not several files or a web address.");
}

void TForm1::ShowHashMenu(const QPoint& At)
{
    const std::unique_ptr<QMenu> Menu(CreateHashMenu());
    Menu->exec(EditHash->mapToGlobal(At));
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    if (FBusy != nullptr) {
        // While a long job runs, the window repaints and answers the desktop and screen
        // readers, but what the user types or clicks is dropped, never replayed after
        // it: only Escape, which cancels.
        switch (Type) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape)
                CancelBusy();
            return true;
        case QEvent::ShortcutOverride:
            Event->accept(); // taken by "the focus widget": no shortcut runs for the key
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
    // A refused drag is never dropped: the desktop ends it with a leave, which the toolkit
    // passes on only to a widget that took the drag, so it is watched on the window. One
    // that leaves with the pointer still over the window was let go here.
    if (Watched == windowHandle() && Type == QEvent::DragLeave) {
        const TRefusal Refusal = std::exchange(FRefusedDrag, TRefusal::None);
        if (Refusal != TRefusal::None && rect().contains(mapFromGlobal(QCursor::pos())))
            QTimer::singleShot(0, this, [this, Refusal] { RefuseFile(Refusal); });
        return false;
    }
    if (Watched == EditHash && Type == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Menu || (Key->key() == Qt::Key_F10 && Key->modifiers() == Qt::ShiftModifier)) {
            ShowHashMenu(QPoint(4, EditHash->height() - 2)); // below the digest, where the keyboard is
            return true;
        }
        if (Key->key() == Qt::Key_Escape && Key->modifiers() == Qt::NoModifier) {
            CBoxHash->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    // Closing cancels the job; the window closes once it has stopped.
    if (FBusy != nullptr) {
        CancelBusy();
        FCloseAfterJob = true;
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}
