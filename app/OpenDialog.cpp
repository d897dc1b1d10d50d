/*
 * Returns a prepared answer if one is waiting, otherwise runs a modal Qt dialog; either way the
 * stored name changes only on acceptance.
 */
#include "OpenDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

bool TOpenDialog::Execute(QWidget* Parent)
{
    if (FNextAnswer.has_value()) {
        // The exchange empties the static slot, which all dialog objects share, so one prepared
        // answer serves a single call.
        const TAnswer Answer = *std::exchange(FNextAnswer, std::nullopt);
        if (Answer.Accepted)
            FFileName = Answer.FileName;
        return Answer.Accepted;
    }

    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setNameFilter(kFilter);
    if (!FFileName.isEmpty())
        Dialog.selectFile(FFileName);
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList Chosen = Dialog.selectedFiles();
    if (Chosen.isEmpty())
        return false;
    FFileName = Chosen.first();
    return true;
}
