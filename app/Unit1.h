#pragma once

// The main window: the chosen file, the algorithm list, the compute button with the
// digest it shows, and the Info button.

#include "OpenDialog.h"

#include "../check/BesideFile.h"
#include "../platform/Component.h"
#include "../platform/FileSource.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace orvanta {
class THashEngine;
class THashEngineClass;
class TFileDigestsJob;
struct TAlgorithmChoice;
struct TEngineEntry;
} // namespace orvanta

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the controls and engine components of the window, then runs FormCreate.
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // The window's controls and components, in the order of its layout.
    QToolButton* SBHash;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    QToolButton* SBInfo;
    orvanta::THashEngine* Hash_md41 = nullptr;
    orvanta::THashEngine* Hash_md51 = nullptr;
    orvanta::THashEngine* Hash_ripemd1281 = nullptr;
    orvanta::THashEngine* Hash_ripemd1601 = nullptr;
    orvanta::THashEngine* Hash_sha11 = nullptr;
    orvanta::THashEngine* Hash_sha2561 = nullptr;
    orvanta::THashEngine* Hash_sha3841 = nullptr;
    orvanta::THashEngine* Hash_sha5121 = nullptr;
    orvanta::THashEngine* Hash_tiger1 = nullptr;
    QLineEdit* EditFile;
    QComboBox* CBoxHash;
    TOpenDialog OpenDialog1;
    QToolButton* SBOpen;
    QLineEdit* EditHash;

    void FormCreate();
    void SBOpenClick();
    void SBHashClick();
    void SBInfoClick();

    // What the window offers around its layout: the keyboard, the hash field's menu and
    // dropping a file on it.

    // FileName becomes the chosen file, as accepting it in the open dialog does.
    void ChooseFile(const QString& FileName);
    // The same for a name given as the system has it, shown as Shown.
    void ChooseFileBytes(std::string Bytes, const QString& Shown);
    // The file named on the command line, relative to the working folder or absolute, in
    // the system's encoding of file names. What a drop would refuse (a folder) is refused
    // with the same warning; a file that cannot be read is chosen, and why is told; both
    // when the window first shows.
    void ChooseFileFromCommandLine(const std::string& Argument);
    // The selected part of the digest, or the whole digest when none is selected.
    void CopyDigest();
    void CopyDigestInLowerCase();
    // "hex  name" or "TAG (name) = hex" for the digest shown and the file it is of.
    void CopyChecksumLine();
    // Compares the digest on the clipboard with the chosen file's digests by every
    // algorithm that gives a digest of its length (or the one its text names), those not
    // yet known for this version of the file computed first in one read, and shows the
    // verdict. The list then shows the algorithm that matched, or one that was tried.
    void CompareWithClipboard();
    // Compares the chosen file with the first checksum list found beside it that names it
    // ("SHA256SUMS"), as a paste of that list would be; nothing when none was found.
    void CompareWithBesideList();
    // Asks for a checksum list and opens a window that checks every file it names.
    void CheckChecksumList();
    // Opens a window that checks the list named by Bytes (absolute), shown as Shown.
    void OpenCheckWindow(const std::string& Bytes, const QString& Shown);
    // The keys a checksum list's signature is checked against (absolute names); empty:
    // the system's keyrings.
    void SetKeyrings(std::vector<std::string> Keyrings) { FKeyrings = std::move(Keyrings); }
    // Writes NAME.ALG beside the chosen file ("dl.iso.sha256") with the digest shown, in
    // the form its coreutils tool reads; computed again first when the file changed since.
    // Asks before replacing a file; offers the home folder when the file's folder may not
    // be written.
    void SaveChecksumFile();
    // Asks for a folder and opens the window that makes its checksum list.
    void MakeFolderList();
    // Opens that window for the folder Bytes names (as the system has it), shown as Shown.
    void OpenFolderListWindow(const std::string& Bytes, const QString& Shown);
    // The hash field's context menu, for the caller to show and free.
    QMenu* CreateHashMenu();

    // Digests the chosen file with a new engine of EngineClass, owned by the window, and
    // shows the text in EditHash; a file that cannot be opened or read to its end gets
    // an error box instead, saying why. Virtual so a test can watch the window around
    // the job.
    virtual void ComputeFileDigest(const orvanta::THashEngineClass& EngineClass, std::size_t DigestBytes);

    // Whether a job is under way and the window shows its progress (it does after about
    // 0.3 s); Escape or closing the window cancels it.
    bool JobInProgress() const noexcept { return FBusy != nullptr && FBusy->ShowsProgress; }

    // Whether a thread the window gave up on (a file system that stopped answering) may
    // still be at work: the program then ends without running its exit handlers, which
    // such a thread could meet half-way, and which may themselves wait to stop every
    // thread (a leak check), something a thread held in the kernel never does.
    static bool ThreadsStillAtWork() noexcept;

    // Owner of the engine components and of the engine of every digest run: they live,
    // wiped, until the window goes.
    orvanta::TComponent& Components() noexcept { return FComponents; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void CreateEngineComponents();
    void CreateShortcuts();
    // Reads the chosen file once through Engines on a thread of its own, the
    // window alive meanwhile; the digests go to FKnown. With ReuseKnown, a digest FKnown
    // has of the very version the job opened is not computed again. False, after saying
    // why, when there are none; false too when the user cancelled.
    bool RunDigestJob(const std::vector<const orvanta::TEngineEntry*>& Engines, bool ReuseKnown = false);

    // What the window waits for while it stays alive: a job, or the clipboard.
    struct TBusy {
        enum class TState { Waiting, Finished, Cancelled, GivenUp };
        using TProgress = std::function<std::optional<std::pair<std::uint64_t, std::int64_t>>()>;
        std::function<void()> Cancel;
        // Bytes done and the size announced, once the job reads; empty for no job.
        TProgress Progress;
        TState State = TState::Waiting;
        QElapsedTimer CancelledAt;
        bool ShowsProgress = false;
    };
    // Runs the event loop until Finished() says so, dropping the user's input but Escape
    // and a close, which call Cancel; after about 0.3 s EditHash shows Progress. Once
    // cancelled, waits half a second more for Finished, then gives up waiting.
    TBusy::TState WaitAlive(const std::function<bool()>& Finished, const std::function<void()>& Cancel,
        const TBusy::TProgress& Progress = {});
    void CancelBusy();
    // False when there is nothing to show yet.
    bool ShowProgress();
    // The digest FKnown has of the chosen file by Engine, empty if none.
    std::string KnownDigest(const orvanta::TEngineEntry& Engine) const;
    // EditHash shows Engine's digest; the list shows Engine when it offers it; the focus
    // goes to the field.
    void ShowDigest(const orvanta::TEngineEntry& Engine, const std::string& Digest);
    void ClearDigest();
    void ShowHashMenu(const QPoint& At);
    // Why a drop was refused.
    enum class TRefusal { None, NotOneFile, MoveOnly };
    // Warns that a drop names no single local file, or offered only a move.
    void RefuseFile(TRefusal Refusal);
    // Asks the system, off the window's thread, what Bytes names; chooses it unless it
    // is a folder. Refuse gets an empty reason for a folder (not chosen), or why a file
    // chosen all the same cannot be opened.
    // The clipboard's text, the window alive while its owner answers; nothing, after
    // saying why, when it does not answer in time or the user pressed Escape.
    std::optional<QString> ClipboardText();
    // Computes what Pasted needs and shows its verdict in a box titled Title.
    void JudgeAndShow(const orvanta::TPastedDigests& Pasted, const QString& Title);
    // Looks, off the window's thread, for checksum lists beside the chosen file.
    void LookBeside();
    // Adds what the lists beside the file say of the digest shown to its description.
    void SayBeside();
    // The chosen file's name as the system has it.
    std::string ChosenBytes() const;
    void CheckThenChoose(std::string Bytes, const QString& Shown, std::function<void(const QString&)> Refuse);
    // Saves Text as the checksum file Path, off the window's thread; asks before replacing,
    // and offers the home folder when Path's folder may not be written.
    void SaveChecksumText(std::string Path, std::string Text, bool Replace);

    orvanta::TComponent FComponents;
    // What the digest in EditHash is of: the file and the engine that computed it.
    // Choosing another algorithm leaves the digest shown, so the engine is kept here.
    struct TShownDigest {
        QString FileName;
        std::string Bytes;
        const orvanta::TEngineEntry* Engine = nullptr;
    } FShownDigest;
    // The digests known of one version of one file, by registry entry; empty when unknown. A
    // digest is reused only while the file's identity and version are unchanged.
    struct TKnownDigests {
        QString FileName;
        orvanta::TFileVersion Version;
        std::vector<std::string> Digests;
        // A file that delivered another count of bytes than its size announced (a
        // pseudo-file of /proc or /sys) changes with no trace in its version.
        bool Vouched = false;
    } FKnown;
    // The checksum lists found beside the file named by Bytes.
    struct TBeside {
        std::string Bytes;
        std::vector<orvanta::TBesideList> Lists;
    } FBeside;
    // What the file named on the command line told, for when the window first shows.
    std::function<void()> FArgumentMessage;
    // What the window waits for, while it does.
    TBusy* FBusy = nullptr;
    // The chosen file's name as the system has it: the bytes, which the file field shows
    // decoded.
    std::string FChosenBytes;
    QString FChosenDisplay;
    bool FCloseAfterJob = false;
    std::vector<std::string> FKeyrings;
    // The drag over the window was refused: a drag that then ends over the window was
    // let go here, and is told why.
    TRefusal FRefusedDrag = TRefusal::None;
};

// The main window, set at program start.
extern TForm1* Form1;
