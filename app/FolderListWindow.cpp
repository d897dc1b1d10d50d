/*
 * Drives a dialog that makes a checksum list of a folder on a detached thread and saves it. Make
 * creates a TRun shared by window and thread; a timer polls it, shows progress, and hands over to
 * Finished once Done is seen. The first save refuses to overwrite, and only after the person
 * agrees does SaveReplacing write again with replacing allowed. FRun is non-null exactly while the
 * window follows a run, and Cancel, Escape and closing decide by it. Widgets are touched on the
 * window's side only; the detached thread works on copies and on TRun.
 */
#include "FolderListWindow.h"

#include "Application.h"
#include "DigestCheck.h"
#include "OffThread.h"

#include "../engine/Registry.h"
#include "../lists/FolderList.h"
#include "../lists/SaveList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace orvanta {

namespace {

const QString kTitle = QStringLiteral("Make a checksum list of this folder");

// For display. Bytes that do not fit the local encoding may not survive decoding, which is why
// paths are also kept as bytes.
QString Decoded(const std::string& Bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(Bytes));
}

// Powers of 1000 with one decimal, in the user's locale: 1500000 is shown as 1.5 MB in an English
// one.
QString Size(std::uint64_t Bytes)
{
    return QLocale().formattedDataSize(static_cast<qint64>(Bytes), 1, QLocale::DataSizeSIFormat);
}

} // namespace

// Blocks in a nested event loop until answered; every answer but Yes, dismissing the box included,
// counts as keeping the file.
bool AskToReplace(QWidget* Parent, const QString& Title, const QString& Name)
{
    QMessageBox Box(QMessageBox::Question, Title, QString("%1 already exists. Replace it?").arg(Name),
        QMessageBox::Yes | QMessageBox::No, Parent);
    Box.setDefaultButton(QMessageBox::No); // the other file stays unless the person says so
    return Box.exec() == QMessageBox::Yes;
}

// What the window shares with the thread that makes the list. The thread owns the
// maker's run; the window reaches it only through Cancel and Figures, which the maker
// guards itself.
struct TFolderListWindow::TRun {
    explicit TRun(const TEngineEntry& Engine) : Maker(Engine) {}
    // Used without Lock: the thread spends the whole run inside Make while the window calls Cancel
    // and Figures.
    lists::TFolderListMaker Maker;
    // R1: List and Saved are written by the thread before it sets Done, all under Lock;
    // the window reads them only after it has seen Done under Lock.
    std::mutex Lock;
    bool Cancelled = false; // under Lock: the window asked to stop
    bool Done = false;      // under Lock
    lists::TFolderList List;
    std::optional<lists::TSaveResult> Saved; // nothing when nothing was saved
};

// The window deletes itself on close, so it must be created with new. Order matters below: the
// algorithm box is filled and set to its row before the default path is derived from it, and its
// change signal is connected only once EditSaveAs exists, because AlgorithmChanged reads that
// field.
TFolderListWindow::TFolderListWindow(QWidget* Parent, std::string FolderBytes, const QString& FolderShown)
    : QDialog(Parent)
    , FFolderBytes(std::move(FolderBytes))
    , FFolderShown(FolderShown)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    setModal(false);

    auto* Grid = new QGridLayout(this);
    const auto Label = [this](const QString& Text, QWidget* Buddy) {
        auto* Caption = new QLabel(Text, this);
        Caption->setBuddy(Buddy);
        return Caption;
    };

    EditFolder = new QLineEdit(FFolderShown, this);
    EditFolder->setReadOnly(true);
    EditFolder->setAccessibleName("Folder");
    EditFolder->setMinimumWidth(360);
    Grid->addWidget(Label("Folder:", EditFolder), 0, 0);
    Grid->addWidget(EditFolder, 0, 1, 1, 2);

    CBoxAlgorithm = new QComboBox(this);
    CBoxAlgorithm->setAccessibleName("Algorithm");
    // Rows are added in registry order, so a row number is also an index into Engines();
    // ChosenEngine and the initial selection depend on that.
    for (const TEngineEntry& Engine : Engines())
        CBoxAlgorithm->addItem(QString::fromStdString(AlgorithmLabel(Engine)));
    CBoxAlgorithm->setCurrentIndex(static_cast<int>(EngineIndex(EngineNamed("sha256"))));
    Grid->addWidget(Label("&Algorithm:", CBoxAlgorithm), 1, 0);
    Grid->addWidget(CBoxAlgorithm, 1, 1, 1, 2);

    // The default is kept twice, as exact bytes and as shown text. While the field still equals
    // the shown text, SaveAsBytes returns the bytes.
    FDefaultBytes = lists::DefaultListPath(FFolderBytes, ChosenEngine());
    FDefaultShown = Decoded(FDefaultBytes);
    EditSaveAs = new QLineEdit(FDefaultShown, this);
    EditSaveAs->setAccessibleName("Save as");
    BtnChoose = new QPushButton("C&hoose\u2026", this);
    BtnChoose->setAccessibleName("Choose where to save the list");
    Grid->addWidget(Label("&Save as:", EditSaveAs), 2, 0);
    Grid->addWidget(EditSaveAs, 2, 1);
    Grid->addWidget(BtnChoose, 2, 2);

    LabelProgress = new QLabel(this);
    LabelProgress->setWordWrap(true);
    LabelProgress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Grid->addWidget(LabelProgress, 3, 0, 1, 3);

    ListLeftOut = new QListWidget(this);
    ListLeftOut->setAccessibleName("Files not in the list");
    ListLeftOut->setVisible(false);
    Grid->addWidget(ListLeftOut, 4, 0, 1, 3);

    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    BtnMake = new QPushButton("&Make", this);
    BtnMake->setAccessibleName("Make");
    BtnMake->setDefault(true);
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setAccessibleName("Cancel");
    Buttons->addWidget(BtnMake);
    Buttons->addWidget(BtnCancel);
    Grid->addLayout(Buttons, 5, 0, 1, 3);

    // Reading order: what is listed, how, where to, then the actions and what they left.
    for (QWidget* Control : std::initializer_list<QWidget*>{
             EditFolder, CBoxAlgorithm, EditSaveAs, BtnChoose, BtnMake, BtnCancel, ListLeftOut})
        Control->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(EditFolder, CBoxAlgorithm);
    setTabOrder(CBoxAlgorithm, EditSaveAs);
    setTabOrder(EditSaveAs, BtnChoose);
    setTabOrder(BtnChoose, BtnMake);
    setTabOrder(BtnMake, BtnCancel);
    setTabOrder(BtnCancel, ListLeftOut);

    connect(CBoxAlgorithm, &QComboBox::currentIndexChanged, this, [this] { AlgorithmChanged(); });
    connect(BtnChoose, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { ChooseWhere(); }); });
    connect(BtnMake, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { Make(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { CancelOrClose(); });

    // Idle until Make starts it; Finished and closeEvent stop it.
    FPoll = new QTimer(this);
    connect(FPoll, &QTimer::timeout, this, [this] { ShowFigures(); });
    CBoxAlgorithm->setFocus(Qt::OtherFocusReason);
}

TFolderListWindow::~TFolderListWindow()
{
    // A run still under way ends alone, holding what it shares; it saves nothing.
    if (FRun)
        StopRun();
}

const TEngineEntry& TFolderListWindow::ChosenEngine() const
{
    // A combo box without a selection reports -1, which is taken as row 0.
    const int Row = CBoxAlgorithm->currentIndex();
    return Engines()[static_cast<std::size_t>(Row < 0 ? 0 : Row)];
}

std::string TFolderListWindow::SaveAsBytes() const
{
    // An untouched default goes back as its original bytes rather than through decoding and
    // encoding, so a folder name that cannot be decoded faithfully still leads to the right place.
    const QString Shown = EditSaveAs->text();
    if (Shown == FDefaultShown)
        return FDefaultBytes;
    // A name typed relative to nothing in particular is taken from the folder's own
    // folder, where the default lies.
    const QString Full = QDir::isAbsolutePath(Shown) ? Shown : QFileInfo(FDefaultShown).dir().filePath(Shown);
    return QFile::encodeName(Full).toStdString();
}

void TFolderListWindow::AlgorithmChanged()
{
    // The suffix follows the algorithm; a place the person typed or chose keeps its name
    // but for the suffix it had from the algorithm before.
    const std::string OldDefault = FDefaultBytes;
    // The box already shows the new row here, so the old default had to be copied first: both the
    // comparison and the old suffix below need it.
    const std::string NewDefault = lists::DefaultListPath(FFolderBytes, ChosenEngine());
    const QString Shown = EditSaveAs->text();
    FDefaultBytes = NewDefault;
    const QString OldShown = std::exchange(FDefaultShown, Decoded(NewDefault));
    if (Shown == OldShown) {
        EditSaveAs->setText(FDefaultShown);
        return;
    }
    // The suffix runs from the last dot, dot included, so the default path must contain one. If it
    // was ".sha256", a typed "/tmp/x.sha256" keeps "/tmp/x" and gains the new suffix, while
    // "/tmp/x.txt" is left alone.
    const QString OldSuffix = Decoded(OldDefault.substr(OldDefault.rfind('.')));
    if (Shown.endsWith(OldSuffix))
        EditSaveAs->setText(Shown.left(Shown.size() - OldSuffix.size())
            + Decoded(lists::ChecksumSuffix(ChosenEngine())));
}

void TFolderListWindow::ChooseWhere()
{
    // Starts from the path in the field and only changes that field; nothing is written until
    // Make.
    QFileDialog Dialog(this, "Save the checksum list as", EditSaveAs->text());
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Replacing is asked once the list is made, by the window itself, atomically.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return;
    EditSaveAs->setText(Dialog.selectedFiles().front());
}

void TFolderListWindow::Make()
{
    // One run at a time: a second would replace FRun and leave the first without anyone to show
    // its result.
    if (FRun)
        return;
    // Path and folder are copied now because the thread may outlive the window and must not reach
    // into it.
    const std::string Path = SaveAsBytes();
    const std::string Folder = FFolderBytes;
    auto Run = std::make_shared<TRun>(ChosenEngine());
    FRun = Run;
    ListLeftOut->clear();
    ListLeftOut->setVisible(false);
    SetRunning(true);
    Say("Starting\u2026");
    FClock.start();
    FPoll->start(100);
    // The captured Run is a second owner of the shared state, so it stays valid when the window
    // lets go of FRun.
    StartDetached([Run, Folder, Path]() mutable {
        // Done without holding Lock, otherwise each poll and each Cancel would block the window
        // for the length of the run.
        lists::TFolderList List = Run->Maker.Make(Folder, Path);
        bool Save = false;
        {
            // The decision to save is taken once, under the lock StopRun uses: a cancel set before
            // this point prevents the save, a later one does not.
            const std::lock_guard Hold(Run->Lock);
            Save = List.Status == lists::TFolderList::TStatus::Made && !Run->Cancelled;
        }
        // A Cancel that comes once the list is whole and being named comes too late: the
        // list is saved, whole, and the window says so.
        std::optional<lists::TSaveResult> Saved;
        // With false an existing file is not replaced; the result is then Exists, and Finished
        // asks the person.
        if (Save)
            Saved = lists::SaveAtomically(Path, List.Lines, false);
        {
            const std::lock_guard Hold(Run->Lock); // R1
            // A list that was made but not saved because of a cancel leaves Saved empty, which is
            // how Finished recognises it.
            Run->List = std::move(List);
            Run->Saved = Saved;
            Run->Done = true;
        }
    });
}

// With a run under way the window stays open and polling goes on, so the outcome is still reported
// by Finished.
void TFolderListWindow::CancelOrClose()
{
    if (!FRun) {
        close();
        return;
    }
    StopRun();
    Say("Cancelling\u2026");
}

// Needs a non-null FRun. Both steps count: Maker.Cancel asks the maker to stop, and the flag keeps
// a list that was completed anyway from being saved.
void TFolderListWindow::StopRun()
{
    {
        const std::lock_guard Hold(FRun->Lock);
        FRun->Cancelled = true;
    }
    FRun->Maker.Cancel();
}

void TFolderListWindow::ShowFigures()
{
    if (!FRun)
        return;
    bool Done = false;
    {
        // Done is copied out and the lock released before Finished, which may sit in a message box
        // for a long time.
        const std::lock_guard Hold(FRun->Lock); // R1
        Done = FRun->Done;
    }
    if (Done) {
        Finished();
        return;
    }
    const lists::TFolderListMaker::TFigures Figures = FRun->Maker.Figures();
    // At least 1 ms is assumed, so the division below never meets zero: 50000000 bytes after 2000
    // ms give 25 MB/s.
    const double Seconds = std::max<qint64>(FClock.elapsed(), 1) / 1000.0;
    Say(QString("%1 files, %2 read, %3/s")
            .arg(Figures.Files)
            .arg(Size(Figures.Bytes))
            .arg(Size(static_cast<std::uint64_t>(static_cast<double>(Figures.Bytes) / Seconds))));
}

void TFolderListWindow::Finished()
{
    // The timer stops and FRun is cleared before any message box opens, since the box runs an
    // event loop in which another tick could otherwise enter here again. The local Run keeps List
    // alive to the end.
    FPoll->stop();
    const std::shared_ptr<TRun> Run = std::exchange(FRun, nullptr);
    SetRunning(false);
    // Read without Lock: Done was seen under it, and the thread writes nothing to the run after
    // that.
    const lists::TFolderList& List = Run->List;
    using TStatus = lists::TFolderList::TStatus;
    if (List.Status == TStatus::Cancelled || (List.Status == TStatus::Made && !Run->Saved)) {
        Say("Cancelled. No list was saved.");
        return;
    }
    if (List.Status == TStatus::Refused) {
        Say("No list was made.");
        ShowMessageBox(this, QMessageBox::Warning, kTitle, "The list cannot be saved there.",
            QString::fromStdString(List.Why));
        return;
    }
    for (const lists::TLeftOut& Left : List.LeftOut)
        ListLeftOut->addItem(Decoded(Left.Name) + ": " + QString::fromStdString(Left.Reason));
    ListLeftOut->setVisible(!List.LeftOut.empty());
    QString Summary = QString("%1 files in the list.").arg(List.Files);
    if (!List.LeftOut.empty())
        Summary += QString(" %1 could not be read and are not in it; they are listed below.").arg(List.LeftOut.size());

    // The field was disabled for the whole run, so this is the path Make gave to the thread.
    const std::string Path = SaveAsBytes();
    // A made list without a save result has returned above as cancelled, so there is a value to
    // take.
    const lists::TSaveResult& Saved = *Run->Saved;
    if (Saved.Status == lists::TSaveResult::TStatus::Exists) {
        // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the
        // name.
        const QString Name = Decoded(Path.substr(Path.rfind('/') + 1));
        if (!AskToReplace(this, kTitle, Name)) {
            Say(Summary + " Not saved: " + Name + " was kept.");
            return;
        }
        SaveReplacing(Path, List.Lines, Summary);
        return;
    }
    if (!Saved.Saved()) {
        Say(Summary + " Not saved.");
        ShowMessageBox(this, QMessageBox::Critical, kTitle, "Unable to save the list",
            Decoded(Path) + ": " + QString::fromStdString(Saved.Reason()));
        return;
    }
    Say("Saved " + Decoded(Path) + ". " + Summary);
}

// Path and Lines come by value because the work outlasts Finished and the Run that held the list.
void TFolderListWindow::SaveReplacing(std::string Path, std::string Lines, const QString& Summary)
{
    // FRun is null during this save, so the controls are locked here again by hand, and Cancel
    // closes the window instead of stopping a run.
    SetRunning(true);
    Say("Saving\u2026");
    RunOffThread<lists::TSaveResult>(
        this, [Path, Lines = std::move(Lines)] { return lists::SaveAtomically(Path, Lines, true); },
        [this, Path, Summary](const lists::TSaveResult& Saved) {
            SetRunning(false);
            if (!Saved.Saved()) {
                Say(Summary + " Not saved.");
                ShowMessageBox(this, QMessageBox::Critical, kTitle, "Unable to save the list",
                    Decoded(Path) + ": " + QString::fromStdString(Saved.Reason()));
                return;
            }
            Say("Saved " + Decoded(Path) + ". " + Summary);
        });
}

// Cancel is left enabled throughout. Focus is placed explicitly because disabling the control that
// has it, usually Make, would leave the keyboard user wherever Qt moves it.
void TFolderListWindow::SetRunning(bool Running)
{
    for (QWidget* Control : std::initializer_list<QWidget*>{CBoxAlgorithm, EditSaveAs, BtnChoose, BtnMake})
        Control->setEnabled(!Running);
    if (Running)
        BtnCancel->setFocus(Qt::OtherFocusReason);
    else if (ListLeftOut->isVisible())
        ListLeftOut->setFocus(Qt::OtherFocusReason);
    else
        BtnMake->setFocus(Qt::OtherFocusReason);
}

void TFolderListWindow::Say(const QString& Text)
{
    LabelProgress->setText(Text);
    // Mirrors the text for assistive technology.
    LabelProgress->setAccessibleDescription(Text);
}

void TFolderListWindow::closeEvent(QCloseEvent* Event)
{
    // Closing stops the run and forgets it: its thread ends alone, and saves nothing.
    if (FRun) {
        StopRun();
        // Must be cleared before QDialog::closeEvent, which calls reject() on a visible dialog:
        // with FRun still set, reject would only cancel and the window would stay open. The
        // thread's own reference keeps the shared state alive.
        FRun = nullptr;
        FPoll->stop();
    }
    QDialog::closeEvent(Event);
}

void TFolderListWindow::reject()
{
    // Escape stops a run under way, and closes the window when none is.
    if (FRun) {
        // FRun is set, so this takes the cancelling branch and never calls close().
        CancelOrClose();
        return;
    }
    QDialog::reject();
}

} // namespace orvanta
