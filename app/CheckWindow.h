#pragma once

// A second window that checks a whole checksum list: every entry with its algorithm and
// result, failures first, the list's signature, progress with cancel, a summary and a
// report to copy. The check itself is the shared one orvanta-sum -c runs (lists/), on
// the multi-file engine, on a thread of its own; names are resolved beneath the list's
// folder, and a name that leaves it is read only once the person confirms.

#include "../check/Signature.h"
#include "../lists/ListCheck.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TCheckWindow : public QWidget {
    Q_OBJECT
public:
    // ListPath: the list's absolute name as the system has it; Shown: as the window shows
    // it. Signature: the keyrings its signature is checked against. The window frees
    // itself when closed; the check starts at once.
    TCheckWindow(QWidget* Owner, std::string ListPath, QString Shown, orvanta::TSignatureOptions Signature);
    ~TCheckWindow() override;

    // The report "Copy report" copies: the list, its signature, the summary and a line
    // per entry, failures first.
    QString Report() const;
    // The summary: "41 OK, 1 FAILED, 2 missing".
    QString Summary() const;

    struct TShared;

signals:
    // The person asked for the digest of the list file itself.
    void DigestOfListAsked(const std::string& ListPath, const QString& Shown);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    struct TRow {
        orvanta::lists::TListLine Line;
        bool Outside = false; // outside the signed part: listed, not checked
    };

    void Start(std::vector<orvanta::lists::TListLine> Confirmed);
    void Poll();
    void AddRow(TRow Row);
    void ShowRow(QTreeWidgetItem* Item, const TRow& Row) const;
    void Finish();
    void CheckOutside();
    void CopyReport();
    void Cancel();
    int Awaiting() const;

    const std::string FListPath;
    const QString FShown;
    const orvanta::TSignatureOptions FSignature;
    std::shared_ptr<TShared> FShared;
    QLabel* FSignatureLabel;
    QTreeWidget* FEntries;
    QLabel* FProgress;
    QLabel* FSummaryLabel;
    QPushButton* FCancel;
    QPushButton* FConfirm;
    QPushButton* FCopy;
    QPushButton* FDigestList;
    QPushButton* FClose;
    QTimer* FPoll;
    std::vector<TRow> FRows;
    int FFailedShown = 0; // rows at the top that are failures
    QString FSignatureText;
    std::uintmax_t FMalformed = 0;
    bool FRefused = false;
    bool FReadFailed = false;
    QString FNotOpened;
    bool FRunning = false;
    bool FRereading = false; // the rows that come replace rows that waited
    std::uint64_t FStartBytes = 0;
    qint64 FStartedAt = 0;
};
