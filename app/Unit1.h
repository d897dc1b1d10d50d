#pragma once

// The main window: the chosen file, the algorithm list, the compute button with the
// digest it shows, and the Info button.

#include "OpenDialog.h"

#include "../platform/Component.h"

#include <QWidget>

#include <cstddef>

class QComboBox;
class QGroupBox;
class QLineEdit;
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

    // Digests the chosen file with a new engine of EngineClass, owned by the window, and
    // shows the text in EditHash; a file that cannot be opened or read to its end gets
    // an error box instead. Virtual so a test can watch the window around the job.
    virtual void ComputeFileDigest(const orvanta::THashEngineClass& EngineClass, std::size_t DigestBytes);

    // Owner of the engine components and of the engine of every digest run: they live,
    // wiped, until the window goes.
    orvanta::TComponent& Components() noexcept { return FComponents; }

private:
    void CreateEngineComponents();

    orvanta::TComponent FComponents;
};

// The main window, set at program start.
extern TForm1* Form1;
