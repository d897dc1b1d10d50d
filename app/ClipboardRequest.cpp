#include "ClipboardRequest.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace orvanta {

// What the request and its worker thread share: one per Start().
//
// - Owner and Text are guarded by Lock. The GUI thread sets Owner to null, under Lock,
//   before it forgets the attempt or destroys the request; the worker posts its event to
//   Owner only under Lock and only while Owner is set. So an event is posted only to a
//   living request, and one posted before the request died is removed from the queue by
//   the request's own destructor (QObject's), never delivered.
// - WakeFd is made before the worker starts and closed by whichever thread drops the last
//   reference; the GUI thread writes it after clearing Owner, and the worker polls it with
//   its X connection, so a worker whose attempt was given up stops waiting at once.
// - ReadToolkit is written before anyone else sees the attempt and only read after.
struct TClipboardRequest::TAttempt {
    std::mutex Lock;
    TClipboardRequest* Owner = nullptr; // guarded by Lock
    std::optional<QString> Text;        // guarded by Lock; none: no answer
    int WakeFd = -1;
    bool ReadToolkit = false; // no worker: read the toolkit's clipboard on delivery

    TAttempt()
        : WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~TAttempt()
    {
        if (WakeFd >= 0)
            ::close(WakeFd);
    }
    TAttempt(const TAttempt&) = delete;
    TAttempt& operator=(const TAttempt&) = delete;

    // From any thread: hands Text to the request, on the GUI thread, if the request still
    // wants it. The request's Deliver then decides, as the only judge, whether the answer
    // or the deadline came first.
    static void Post(const std::shared_ptr<TAttempt>& Attempt, std::optional<QString> Text)
    {
        const std::lock_guard Guard(Attempt->Lock);
        TClipboardRequest* const Owner = Attempt->Owner;
        if (Owner == nullptr)
            return;
        Attempt->Text = std::move(Text);
        // Owner is alive while Lock is held (see above); the event holds the attempt,
        // never more than a pointer the destructor's removal of posted events guards.
        QMetaObject::invokeMethod(Owner, [Owner, Attempt] { Owner->Deliver(Attempt); }, Qt::QueuedConnection);
    }
};

namespace {

using TClock = std::chrono::steady_clock;

// The targets asked for, in order of preference: UTF-8 text, ICCCM's Latin-1 STRING,
// and the MIME name some programs offer alone.
enum class TEncoding { Utf8, Latin1 };
struct TTarget {
    std::string_view Name;
    TEncoding Encoding;
};
constexpr TTarget kTargets[] = {
    {"UTF8_STRING", TEncoding::Utf8},
    {"STRING", TEncoding::Latin1},
    {"text/plain;charset=utf-8", TEncoding::Utf8},
};

struct TFree {
    void operator()(void* Pointer) const noexcept { std::free(Pointer); }
};
template <class T>
using TXcbReply = std::unique_ptr<T, TFree>;

// One read of the CLIPBOARD selection on a connection of its own, as ICCCM describes it:
// ConvertSelection to a property of an unmapped window of our own, the owner's
// SelectionNotify, the property read and deleted, large texts in INCR pieces. Runs on the
// worker thread and touches nothing but its own members.
class TSelectionReader {
public:
    enum class TOutcome {
        Text,        // Text holds the clipboard's text (empty: it holds none)
        Unreachable, // the display could not be asked: no answer, say so now
        Stopped,     // the deadline passed, or the request gave up: say nothing
    };

    TSelectionReader(const std::string& DisplayName, TClock::time_point Deadline, int WakeFd)
        : FDeadline(Deadline)
        , FWakeFd(WakeFd)
    {
        int ScreenNumber = 0;
        FConnection = xcb_connect(DisplayName.empty() ? nullptr : DisplayName.c_str(), &ScreenNumber);
        if (xcb_connection_has_error(FConnection) != 0)
            return;
        xcb_screen_iterator_t Screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
        for (int Index = 0; Index < ScreenNumber && Screen.rem > 0; ++Index)
            xcb_screen_next(&Screen);
        if (Screen.rem == 0)
            return;
        FWindow = xcb_generate_id(FConnection);
        // Property changes on the window drive INCR transfers.
        const std::uint32_t EventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(FConnection, 0, FWindow, Screen.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &EventMask);
    }

    ~TSelectionReader()
    {
        if (FWindow != XCB_NONE && xcb_connection_has_error(FConnection) == 0)
            xcb_destroy_window(FConnection, FWindow);
        xcb_disconnect(FConnection); // also flushes; safe on a connection in error
    }

    TSelectionReader(const TSelectionReader&) = delete;
    TSelectionReader& operator=(const TSelectionReader&) = delete;

    TOutcome Read()
    {
        if (xcb_connection_has_error(FConnection) != 0 || FWindow == XCB_NONE)
            return TOutcome::Unreachable;
        if (!InternAtoms())
            return Failure();
        for (std::size_t Index = 0; Index < std::size(kTargets); ++Index) {
            const std::optional<bool> Converted = Convert(FTargetAtoms[Index], kTargets[Index].Encoding);
            if (!Converted)
                return Failure();
            if (*Converted)
                return TOutcome::Text;
        }
        Text.clear(); // the owner offers no text at all, or there is no owner
        return TOutcome::Text;
    }

    QString Text;

private:
    enum class TStop { None, Stopped, Broken };

    TOutcome Failure() const { return FStop == TStop::Stopped ? TOutcome::Stopped : TOutcome::Unreachable; }

    // Round trips the X server answers itself: they wait for the server, never for the
    // clipboard's owner.
    bool InternAtoms()
    {
        const auto Ask = [this](std::string_view Name) {
            return xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(Name.size()), Name.data());
        };
        xcb_intern_atom_cookie_t Cookies[std::size(kTargets) + 3];
        for (std::size_t Index = 0; Index < std::size(kTargets); ++Index)
            Cookies[Index] = Ask(kTargets[Index].Name);
        Cookies[std::size(kTargets)] = Ask("CLIPBOARD");
        Cookies[std::size(kTargets) + 1] = Ask("INCR");
        Cookies[std::size(kTargets) + 2] = Ask("ORVANTA_CLIPBOARD_TEXT");
        xcb_atom_t Atoms[std::size(Cookies)];
        bool Ok = true;
        for (std::size_t Index = 0; Index < std::size(Cookies); ++Index) {
            const TXcbReply<xcb_intern_atom_reply_t> Reply(xcb_intern_atom_reply(FConnection, Cookies[Index], nullptr));
            Atoms[Index] = Reply ? Reply->atom : XCB_NONE;
            Ok = Ok && Atoms[Index] != XCB_NONE;
        }
        if (!Ok) {
            FStop = TStop::Broken;
            return false;
        }
        for (std::size_t Index = 0; Index < std::size(kTargets); ++Index)
            FTargetAtoms[Index] = Atoms[Index];
        FClipboard = Atoms[std::size(kTargets)];
        FIncr = Atoms[std::size(kTargets) + 1];
        FProperty = Atoms[std::size(kTargets) + 2];
        return true;
    }

    // Asks for the clipboard as Target. True: Text holds it; false: the owner refused this
    // target; none: stopped or broken (FStop says which).
    std::optional<bool> Convert(xcb_atom_t Target, TEncoding Encoding)
    {
        xcb_convert_selection(FConnection, FWindow, FClipboard, Target, FProperty, XCB_CURRENT_TIME);
        xcb_atom_t Property = XCB_NONE;
        for (;;) {
            const TXcbReply<xcb_generic_event_t> Event = NextEvent();
            if (!Event)
                return std::nullopt;
            if ((Event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto* Notify = reinterpret_cast<const xcb_selection_notify_event_t*>(Event.get());
            if (Notify->requestor != FWindow || Notify->selection != FClipboard)
                continue;
            Property = Notify->property;
            break;
        }
        if (Property == XCB_NONE)
            return false;

        std::optional<TProperty> Value = TakeProperty(Property);
        if (!Value)
            return std::nullopt;
        std::string Bytes;
        if (Value->Type == FIncr) {
            // Taking the INCR property (deleted above) tells the owner to begin; each
            // piece is announced by a new value and taken the same way; an empty piece
            // ends the text.
            for (;;) {
                const TXcbReply<xcb_generic_event_t> Event = NextEvent();
                if (!Event)
                    return std::nullopt;
                if ((Event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    continue;
                const auto* Notify = reinterpret_cast<const xcb_property_notify_event_t*>(Event.get());
                if (Notify->window != FWindow || Notify->atom != Property || Notify->state != XCB_PROPERTY_NEW_VALUE)
                    continue;
                std::optional<TProperty> Piece = TakeProperty(Property);
                if (!Piece)
                    return std::nullopt;
                if (Piece->Bytes.empty())
                    break;
                if (Piece->Format != 8)
                    return false;
                Bytes += Piece->Bytes;
            }
        } else if (Value->Format == 8) {
            Bytes = std::move(Value->Bytes);
        } else {
            return false; // not text, whatever the owner called it
        }
        const auto Size = static_cast<qsizetype>(Bytes.size());
        Text = Encoding == TEncoding::Utf8 ? QString::fromUtf8(Bytes.data(), Size) : QString::fromLatin1(Bytes.data(), Size);
        return true;
    }

    struct TProperty {
        xcb_atom_t Type = XCB_NONE;
        std::uint8_t Format = 0;
        std::string Bytes;
    };

    // Reads the property of our window whole, then deletes it. None: the connection broke.
    std::optional<TProperty> TakeProperty(xcb_atom_t Property)
    {
        constexpr std::uint32_t kPieceUnits = 1u << 20; // 4 MiB a reply, in 32-bit units
        TProperty Value;
        std::uint32_t Offset = 0;
        for (;;) {
            const xcb_get_property_cookie_t Cookie
                = xcb_get_property(FConnection, 0, FWindow, Property, XCB_GET_PROPERTY_TYPE_ANY, Offset, kPieceUnits);
            const TXcbReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(FConnection, Cookie, nullptr));
            if (!Reply) {
                FStop = TStop::Broken;
                return std::nullopt;
            }
            Value.Type = Reply->type;
            Value.Format = Reply->format;
            const int Length = xcb_get_property_value_length(Reply.get());
            Value.Bytes.append(static_cast<const char*>(xcb_get_property_value(Reply.get())), static_cast<std::size_t>(Length));
            if (Reply->bytes_after == 0 || Length == 0)
                break;
            Offset += static_cast<std::uint32_t>(Length) / 4; // a piece before the last is whole units
        }
        // The deletion is what an INCR owner waits for before its next piece.
        xcb_delete_property(FConnection, FWindow, Property);
        return Value;
    }

    // The next event of our connection, waiting with poll() on it and on the request's
    // wake-up until the deadline. None: stopped or broken (FStop says which).
    TXcbReply<xcb_generic_event_t> NextEvent()
    {
        for (;;) {
            xcb_flush(FConnection);
            // Events xcb has already read are not seen by poll(): take them first.
            if (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection))
                return TXcbReply<xcb_generic_event_t>(Event);
            if (xcb_connection_has_error(FConnection) != 0) {
                FStop = TStop::Broken;
                return nullptr;
            }
            const auto Left = std::chrono::ceil<std::chrono::milliseconds>(FDeadline - TClock::now());
            if (Left.count() <= 0) {
                FStop = TStop::Stopped;
                return nullptr;
            }
            pollfd Descriptors[2] = {
                {xcb_get_file_descriptor(FConnection), POLLIN, 0},
                {FWakeFd, POLLIN, 0}, // a negative descriptor is left out by poll()
            };
            const int Ready = ::poll(Descriptors, 2, static_cast<int>(std::min<std::int64_t>(Left.count(), 60'000)));
            if (Ready < 0 && errno != EINTR) {
                FStop = TStop::Broken;
                return nullptr;
            }
            if (Ready > 0 && Descriptors[1].revents != 0) {
                FStop = TStop::Stopped;
                return nullptr;
            }
        }
    }

    TClock::time_point FDeadline;
    int FWakeFd;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FWindow = XCB_NONE;
    xcb_atom_t FTargetAtoms[std::size(kTargets)] = {};
    xcb_atom_t FClipboard = XCB_NONE;
    xcb_atom_t FIncr = XCB_NONE;
    xcb_atom_t FProperty = XCB_NONE;
    TStop FStop = TStop::None;
};

// The worker thread's body. It owns the reader and a reference to the attempt, nothing
// else, so it may outlive the request that started it.
void ReadSelection(std::shared_ptr<TClipboardRequest::TAttempt> Attempt, std::string DisplayName, TClock::time_point Deadline)
{
    TSelectionReader Reader(DisplayName, Deadline, Attempt->WakeFd);
    switch (Reader.Read()) {
    case TSelectionReader::TOutcome::Text:
        TClipboardRequest::TAttempt::Post(Attempt, std::move(Reader.Text));
        break;
    case TSelectionReader::TOutcome::Unreachable:
        TClipboardRequest::TAttempt::Post(Attempt, std::nullopt);
        break;
    case TSelectionReader::TOutcome::Stopped:
        break; // the request's own deadline speaks, or it gave up
    }
}

} // namespace

TClipboardRequest::TClipboardRequest(QObject* Parent)
    : QObject(Parent)
{
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] {
        if (FAttempt == nullptr)
            return;
        GiveUp();
        emit NoAnswer();
    });
}

TClipboardRequest::~TClipboardRequest()
{
    GiveUp();
}

void TClipboardRequest::Start(std::chrono::milliseconds Timeout)
{
    GiveUp();
    auto Attempt = std::make_shared<TAttempt>();
    Attempt->Owner = this; // no other thread has the attempt yet
    Attempt->ReadToolkit = QGuiApplication::platformName() != QLatin1String("xcb");
    FAttempt = Attempt;
    FDeadline.start(Timeout);
    if (Attempt->ReadToolkit) {
        QMetaObject::invokeMethod(this, [this, Attempt] { Deliver(Attempt); }, Qt::QueuedConnection);
        return;
    }
    // The toolkit connected to the display DISPLAY names (the program passes it no
    // -display option); read here, on the GUI thread, not by the worker.
    const QByteArray DisplayName = qgetenv("DISPLAY");
    try {
        std::thread(ReadSelection, Attempt, DisplayName.toStdString(), TClock::now() + Timeout).detach();
    } catch (const std::system_error&) {
        // No thread to ask with: no answer, said as soon as the caller is back.
        QMetaObject::invokeMethod(this, [this, Attempt] { Deliver(Attempt); }, Qt::QueuedConnection);
    }
}

void TClipboardRequest::Cancel()
{
    GiveUp();
}

void TClipboardRequest::GiveUp() noexcept
{
    FDeadline.stop();
    if (FAttempt == nullptr)
        return;
    {
        // Once Owner is null the worker posts nothing more to this object.
        const std::lock_guard Guard(FAttempt->Lock);
        FAttempt->Owner = nullptr;
    }
    if (FAttempt->WakeFd >= 0)
        eventfd_write(FAttempt->WakeFd, 1);
    FAttempt.reset();
}

void TClipboardRequest::Deliver(const std::shared_ptr<TAttempt>& Attempt)
{
    // An attempt given up, or one whose deadline came first, is no longer FAttempt.
    if (Attempt != FAttempt)
        return;
    std::optional<QString> Text;
    if (Attempt->ReadToolkit) {
        Text = QGuiApplication::clipboard()->text();
    } else {
        const std::lock_guard Guard(Attempt->Lock);
        Text = std::move(Attempt->Text);
    }
    // Forget the attempt before saying anything: a slot may start the next one.
    GiveUp();
    if (Text)
        emit Answered(*Text);
    else
        emit NoAnswer();
}

} // namespace orvanta
