#pragma once

// The clipboard's text, asked for without ever holding up the window.
//
// Reading the clipboard is a conversation with whichever program owns it, and that
// program may answer late or never. On X11 the toolkit's own read waits inside the GUI
// thread (no repaint, no input) until its own time limit; this request asks on a
// connection and a thread of its own instead, while the GUI thread goes on running its
// event loop, so the window keeps painting and this very application can answer when it
// owns the clipboard itself. On other platforms it reads the toolkit's clipboard,
// delivered the same way, so callers have one path.
//
//     auto* Request = new orvanta::TClipboardRequest(this);
//     connect(Request, &orvanta::TClipboardRequest::Answered, this, [](const QString& Text) { ... });
//     connect(Request, &orvanta::TClipboardRequest::NoAnswer, this, [] { ... });
//     Request->Start();
//
// After Start() exactly one of Answered or NoAnswer follows, on the GUI thread, never
// from inside Start() itself; Cancel() (or destroying the request) means neither comes.
// A slot done with the request lets it go with deleteLater(), as for any sender.
//
// Threads. The request itself is used from the GUI thread only. On X11 each Start() makes
// one worker thread, detached, which touches only what it owns: its X connection and
// window, the text it collects, and a reference to the attempt's shared state (see
// ClipboardRequest.cpp). It never touches the request object except to post it an event,
// and it does that with the attempt's lock held and only while the request still claims
// the attempt, so the request cannot be destroyed in between. A worker whose attempt was
// given up is woken at once and ends on its own.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace orvanta {

class TClipboardRequest : public QObject {
    Q_OBJECT

public:
    // How long the clipboard's owner has to answer before NoAnswer.
    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

    explicit TClipboardRequest(QObject* Parent = nullptr);
    ~TClipboardRequest() override;

    TClipboardRequest(const TClipboardRequest&) = delete;
    TClipboardRequest& operator=(const TClipboardRequest&) = delete;

    // Asks for the clipboard's text and returns at once. A request still pending is given
    // up first, as by Cancel(): only the new one answers.
    void Start(std::chrono::milliseconds Timeout = kDefaultTimeout);
    // Gives up the pending request, if any: neither signal follows for it.
    void Cancel();
    // Whether a request was started and has neither answered nor been given up.
    bool Pending() const noexcept { return FAttempt != nullptr; }

    struct TAttempt; // shared with the worker thread; defined in ClipboardRequest.cpp

signals:
    // The clipboard's text; empty when the clipboard holds no text (or has no owner).
    void Answered(const QString& Text);
    // The clipboard's owner did not answer in time, or the display could not be asked.
    void NoAnswer();

private:
    void Deliver(const std::shared_ptr<TAttempt>& Attempt);
    void GiveUp() noexcept;
    void StartOnX11(const QByteArray& DisplayName, std::chrono::milliseconds Timeout);

    std::shared_ptr<TAttempt> FAttempt; // the pending attempt; null when none is
    QTimer FDeadline;
};

} // namespace orvanta
