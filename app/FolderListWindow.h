#pragma once

// The second window that makes a checksum list of one folder: the folder, an algorithm,
// where to save the list, Make, and the run's progress with Cancel. The walk, the
// digests and the saving run off the window's thread (lists::TFolderListMaker,
// lists::SaveAtomically); the window only shows and asks.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace orvanta {

struct TEngineEntry;

// "NAME already exists. Replace it?", No by default; true for Yes.
bool AskToReplace(QWidget* Parent, const QString& Title, const QString& Name);

class TFolderListWindow : public QDialog {
    Q_OBJECT
public:
    // Folder as the system names it (bytes) and as shown. The window frees itself when
    // closed.
    TFolderListWindow(QWidget* Parent, std::string FolderBytes, const QString& FolderShown);
    ~TFolderListWindow() override;

    QLineEdit* EditFolder;
    QComboBox* CBoxAlgorithm;
    QLineEdit* EditSaveAs;
    QPushButton* BtnChoose;
    QPushButton* BtnMake;
    QPushButton* BtnCancel;
    QLabel* LabelProgress;
    QListWidget* ListLeftOut;

    // Starts making the list with what the controls say.
    void Make();
    // Stops a run under way; closes the window when none is.
    void CancelOrClose();
    // Whether a run is under way.
    bool Running() const noexcept { return FRun != nullptr; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    struct TRun;

    const TEngineEntry& ChosenEngine() const;
    // The list's name as the system has it: the default's bytes while the field shows it,
    // else the field's text encoded as the system encodes names.
    std::string SaveAsBytes() const;
    void AlgorithmChanged();
    void ChooseWhere();
    void ShowFigures();
    void Finished();
    void SaveReplacing(std::string Path, std::string Lines, const QString& Summary);
    void SetRunning(bool Running);
    // Tells the run under way to stop and to save nothing.
    void StopRun();
    void Say(const QString& Text);

    const std::string FFolderBytes;
    const QString FFolderShown;
    // The default place, beside the folder, as bytes and as shown.
    std::string FDefaultBytes;
    QString FDefaultShown;
    std::shared_ptr<TRun> FRun; // the run under way, shared with its thread
    QTimer* FPoll = nullptr;
    QElapsedTimer FClock;
};

} // namespace orvanta
