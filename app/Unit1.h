#pragma once

// The main window: the chosen file, the algorithm list, the compute button with the
// digest it shows, and the Info button.

#include "OpenDialog.h"

#include "../platform/Component.h"

#include <QWidget>

#include <cstddef>
#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace orvanta {
class THashEngine;
class THashEngineClass;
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
    // the system's encoding of file names.
    void ChooseFileFromCommandLine(const std::string& Argument);
    // The selected part of the digest, or the whole digest when none is selected.
    void CopyDigest();
    void CopyDigestInLowerCase();
    // "hex  name" or "TAG (name) = hex" for the digest shown and the file it is of.
    void CopyChecksumLine();
    // Compares the digest of the chosen file and algorithm, computed first if it is not
    // shown yet, with the one on the clipboard, and shows the verdict.
    void CompareWithClipboard();
    // The hash field's context menu, for the caller to show and free.
    QMenu* CreateHashMenu();

    // Digests the chosen file with a new engine of EngineClass, owned by the window, and
    // shows the text in EditHash; a file that cannot be opened or read to its end gets
    // an error box instead. Virtual so a test can watch the window around the job.
    virtual void ComputeFileDigest(const orvanta::THashEngineClass& EngineClass, std::size_t DigestBytes);

    // Owner of the engine components and of the engine of every digest run: they live,
    // wiped, until the window goes.
    orvanta::TComponent& Components() noexcept { return FComponents; }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void CreateEngineComponents();
    void CreateShortcuts();
    // Whether EditHash shows the digest of the chosen file by the chosen algorithm.
    bool ShowsDigestOfChoice() const;

    orvanta::TComponent FComponents;
    // What the digest in EditHash is of: the file and the list row it was computed
    // with. Choosing another algorithm leaves the digest shown, so the row is kept here.
    struct TShownDigest {
        QString FileName;
        int Row = -1;
    } FShownDigest;
};

// The main window, set at program start.
extern TForm1* Form1;
