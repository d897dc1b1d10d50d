// The main window's checksum files: one file's, saved beside it, and a folder's list,
// made in a window of its own.

#include "Unit1.h"

#include "Application.h"
#include "DigestCheck.h"
#include "FolderListWindow.h"
#include "OffThread.h"
#include "ScreenCursor.h"

#include "../check/DigestCompare.h"
#include "../engine/Registry.h"
#include "../lists/SaveList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString kSaveTitle = QStringLiteral("Save checksum file");

QString Decoded(const std::string& Bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(Bytes));
}

std::string LastPart(const std::string& Path)
{
    return Path.substr(Path.rfind('/') + 1);
}

} // namespace

void TForm1::SaveChecksumFile()
{
    if (FShownDigest.Engine == nullptr || EditHash->text().isEmpty() || FShownDigest.Bytes != ChosenBytes())
        return;
    const orvanta::TEngineEntry& Engine = *FShownDigest.Engine;
    // The digest of the file as it is now: one known of the very version the job opens is
    // kept, a changed file is read again, and the field then shows the new digest.
    {
        const orvanta::TScreenCursorScope HourGlass(Qt::WaitCursor);
        if (!RunDigestJob({&Engine}, true))
            return; // the job has said why, or the user cancelled
    }
    const std::string Digest = KnownDigest(Engine);
    ShowDigest(Engine, Digest);
    SayBeside(); // what a list beside the file says of it, which ShowDigest cleared
    const std::string Bytes = ChosenBytes();
    const std::string Line = orvanta::ChecksumLine(Engine, Digest, LastPart(Bytes)) + "\n";
    SaveChecksumText(Bytes + orvanta::lists::ChecksumSuffix(Engine), Line, false);
}

void TForm1::SaveChecksumText(std::string Path, std::string Text, bool Replace)
{
    using TStatus = orvanta::lists::TSaveResult::TStatus;
    orvanta::RunOffThread<orvanta::lists::TSaveResult>(
        this, [Path, Text, Replace] { return orvanta::lists::SaveAtomically(Path, Text, Replace); },
        [this, Path, Text](const orvanta::lists::TSaveResult& Saved) {
            const QString Name = Decoded(LastPart(Path));
            switch (Saved.Status) {
            case TStatus::Saved: {
                // Said where a screen reader reads the digest, and in its tooltip.
                const QString Description = EditHash->accessibleDescription() + "\nSaved as " + Decoded(Path);
                EditHash->setToolTip(Description);
                EditHash->setAccessibleDescription(Description);
                return;
            }
            case TStatus::Exists:
                if (orvanta::AskToReplace(this, kSaveTitle, Name))
                    SaveChecksumText(Path, Text, true);
                return;
            case TStatus::CannotCreate: {
                // A folder the person may not write to: somewhere of their own instead.
                QFileDialog Dialog(this, kSaveTitle, QDir::home().filePath(Name));
                Dialog.setAcceptMode(QFileDialog::AcceptSave);
                Dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked by the save itself
                Dialog.setOption(QFileDialog::DontUseNativeDialog);
                if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
                    SaveChecksumText(QFile::encodeName(Dialog.selectedFiles().front()).toStdString(), Text, false);
                return;
            }
            case TStatus::Failed:
                orvanta::ShowMessageBox(this, QMessageBox::Critical, kSaveTitle, "Unable to save the checksum file",
                    Decoded(Path) + ": " + QString::fromStdString(Saved.Reason()));
                return;
            }
        });
}

void TForm1::MakeFolderList()
{
    QFileDialog Dialog(this, "Make a checksum list of a folder");
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!OpenDialog1.FileName().isEmpty())
        Dialog.setDirectory(QFileInfo(OpenDialog1.FileName()).dir());
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return;
    const QString Folder = Dialog.selectedFiles().front();
    OpenFolderListWindow(QFile::encodeName(Folder).toStdString(), Folder);
}

void TForm1::OpenFolderListWindow(const std::string& Bytes, const QString& Shown)
{
    auto* Window = new orvanta::TFolderListWindow(this, Bytes, Shown);
    Window->show();
    Window->raise();
    Window->activateWindow();
}
