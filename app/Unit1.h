#pragma once

// The main window: the chosen file, the algorithm list, the compute button with the
// digest it shows, and the Info button.

#include "OpenDialog.h"

#include "../platform/Component.h"
#include "../platform/FileSource.h"

#include <QWidget>

#include <cstddef>
#include <functional>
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
    // The hash field's context menu, for the caller to show and free.
    QMenu* CreateHashMenu();

    // Digests the chosen file with a new engine of EngineClass, owned by the window, and
    // shows the text in EditHash; a file that cannot be opened or read to its end gets
    // an error box instead, saying why. Virtual so a test can watch the window around
    // the job.
    virtual void ComputeFileDigest(const orvanta::THashEngineClass& EngineClass, std::size_t DigestBytes);

    // Whether a job is under way and the window shows its progress (it does after about
    // 0.3 s); Escape or closing the window cancels it.
    bool JobInProgress() const noexcept { return FJob != nullptr; }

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
    // Reads the chosen file once through the engines of Rows, the window kept alive
    // while it takes long; the digests go to FKnown. False, after saying why, when there
    // are none; false too when the user cancelled.
    bool RunDigestJob(const std::vector<const orvanta::TAlgorithmChoice*>& Rows);
    // Runs Job on a thread of its own; once it takes longer than about 0.3 s, shows its
    // progress in EditHash and keeps the window alive until it ends.
    void RunAlive(orvanta::TFileDigestsJob& Job);
    void ShowProgress();
    // The digest FKnown has of the chosen file by Row, empty if none.
    std::string KnownDigest(int Row) const;
    // Forgets what FKnown holds unless it is of the chosen file as it is now.
    void CheckKnownDigests();
    // EditHash shows the digest of Row; the list shows Row; the focus goes to the field.
    void ShowDigest(int Row, const std::string& Digest);
    void ClearDigest();
    void ShowHashMenu(const QPoint& At);
    // Warns that a drop or an argument names no single local file.
    void RefuseFile();

    orvanta::TComponent FComponents;
    // What the digest in EditHash is of: the file and the list row it was computed
    // with. Choosing another algorithm leaves the digest shown, so the row is kept here.
    struct TShownDigest {
        QString FileName;
        int Row = -1;
    } FShownDigest;
    // The digests known of one version of one file, by list row; empty when unknown. A
    // digest is reused only while the file's identity and version are unchanged.
    struct TKnownDigests {
        QString FileName;
        orvanta::TFileVersion Version;
        std::vector<std::string> Digests;
        // A file that delivered another count of bytes than its size announced (a
        // pseudo-file of /proc or /sys) changes with no trace in its version.
        bool Vouched = false;
    } FKnown;
    // What the file named on the command line told, for when the window first shows.
    std::function<void()> FArgumentMessage;
    // The job whose progress the window shows, while it does.
    orvanta::TFileDigestsJob* FJob = nullptr;
    bool FCloseAfterJob = false;
    // The drag over the window was refused: a drag that then ends over the window was
    // let go here, and is told why.
    bool FRefusedDrag = false;
};

// The main window, set at program start.
extern TForm1* Form1;
