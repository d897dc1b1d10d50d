// A clipboard owner for the tests: takes the CLIPBOARD selection of the display DISPLAY
// names and, until it is killed, either serves the bytes of a file or never answers.
//
//   clipboard_owner --serve FILE [--only TARGET]   serve FILE's bytes as they are, as
//                                                  UTF8_STRING, STRING and
//                                                  text/plain;charset=utf-8, or as
//                                                  TARGET alone
//   clipboard_owner --silent                       own the clipboard, answer nobody
//
// It prints "ready" on standard output once it owns the clipboard. Texts larger than one
// piece go through INCR, a piece at a time, each sent when the reader took the last.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Never returning lets callers use a checked pointer straight after the test. Nothing is released
// first, as the end of the process closes the display connection too.
[[noreturn]] void Fail(const char* What)
{
    std::fprintf(stderr, "clipboard_owner: %s\n", What);
    std::exit(2);
}

// Waits for the server's answer. The 0 asks for the atom to be created if it does not exist yet,
// so a name new to the server still gets one.
xcb_atom_t Intern(xcb_connection_t* Connection, std::string_view Name)
{
    // The length is passed along, so Name need not end in a NUL.
    const xcb_intern_atom_cookie_t Cookie
        = xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(Name.size()), Name.data());
    xcb_intern_atom_reply_t* Reply = xcb_intern_atom_reply(Connection, Cookie, nullptr);
    if (Reply == nullptr)
        Fail("cannot intern an atom");
    const xcb_atom_t Atom = Reply->atom;
    std::free(Reply);
    return Atom;
}

// Binary mode and a counted string keep every byte, NULs included. An empty file gives an empty
// string, which is served like any other.
std::string ReadFile(const std::string& Name)
{
    std::FILE* File = std::fopen(Name.c_str(), "rb");
    if (File == nullptr)
        Fail("cannot open the file to serve");
    std::string Bytes;
    char Buffer[65536];
    while (const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, File))
        Bytes.append(Buffer, Got);
    // fread returns 0 both at the end and on an error, so only ferror tells them apart, and it
    // must be asked before the file is closed.
    const bool Failed = std::ferror(File) != 0;
    std::fclose(File);
    if (Failed)
        Fail("cannot read the file to serve");
    return Bytes;
}

// One INCR transfer under way: the next piece goes when the reader deleted the last.
struct TTransfer {
    xcb_window_t Requestor;
    xcb_atom_t Property;
    // The type put on each piece, since the property's first type was INCR.
    xcb_atom_t Target;
    // Bytes of the text already sent; at the text's size, only the empty closing piece is left.
    std::size_t Offset = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> Arguments(argv + 1, argv + argc);
    bool Silent = false;
    std::string Text;
    std::string_view Only;
    bool HaveText = false;
    // An option with a value takes it by stepping Index itself. "--serve" as the last word has
    // none and falls through to the usage message.
    for (std::size_t Index = 0; Index < Arguments.size(); ++Index) {
        if (Arguments[Index] == "--silent") {
            Silent = true;
        } else if (Arguments[Index] == "--serve" && Index + 1 < Arguments.size()) {
            Text = ReadFile(std::string(Arguments[++Index]));
            HaveText = true;
        } else if (Arguments[Index] == "--only" && Index + 1 < Arguments.size()) {
            Only = Arguments[++Index];
        } else {
            Fail("usage: clipboard_owner --serve FILE [--only TARGET] | --silent");
        }
    }
    // Exactly one mode must be chosen: equal flags mean neither or both. HaveText stands apart
    // from Text so that an empty file still counts.
    if (Silent == HaveText)
        Fail("usage: clipboard_owner --serve FILE [--only TARGET] | --silent");

    int ScreenNumber = 0;
    // xcb_connect does not return null on failure, so the error has to be asked for.
    xcb_connection_t* Connection = xcb_connect(nullptr, &ScreenNumber);
    if (xcb_connection_has_error(Connection) != 0)
        Fail("cannot connect to the display");
    // Steps to the screen the display name selects: for ":0.1" ScreenNumber is 1, one step past
    // the first.
    xcb_screen_iterator_t Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int Index = 0; Index < ScreenNumber; ++Index)
        xcb_screen_next(&Screen);
    // Never mapped: it exists only to own the selection and receive its requests.
    const xcb_window_t Window = xcb_generate_id(Connection);
    xcb_create_window(Connection, 0, Window, Screen.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);

    const xcb_atom_t Clipboard = Intern(Connection, "CLIPBOARD");
    const xcb_atom_t Targets = Intern(Connection, "TARGETS");
    const xcb_atom_t Incr = Intern(Connection, "INCR");
    std::vector<xcb_atom_t> Served;
    for (const std::string_view Name : {"UTF8_STRING", "STRING", "text/plain;charset=utf-8"})
        if (Only.empty() || Only == Name)
            Served.push_back(Intern(Connection, Name));
    if (Served.empty())
        Fail("--only names no text target");

    // This request has no reply of its own, so the owner is read back to learn whether it worked.
    xcb_set_selection_owner(Connection, Window, Clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* Owner
        = xcb_get_selection_owner_reply(Connection, xcb_get_selection_owner(Connection, Clipboard), nullptr);
    if (Owner == nullptr || Owner->owner != Window)
        Fail("cannot take the clipboard");
    std::free(Owner);
    std::puts("ready");
    // Output to a pipe is buffered, so without this a waiting test would not see the line.
    std::fflush(stdout);

    // A piece well inside the largest request the server takes.
    const std::size_t PieceBytes
        = std::min<std::size_t>(64 * 1024, static_cast<std::size_t>(xcb_get_maximum_request_length(Connection)) * 4 - 64);
    std::vector<TTransfer> Transfers;

    // Gives null only when the connection breaks. Each event is allocated for us and freed at the
    // bottom, after the last use of Request and Change, which point into it.
    while (xcb_generic_event_t* Event = xcb_wait_for_event(Connection)) {
        // The top bit marks events sent by another client, and is dropped so that they compare
        // equal too.
        const std::uint8_t Type = Event->response_type & 0x7f;
        if (Type == XCB_SELECTION_REQUEST && !Silent) {
            const auto* Request = reinterpret_cast<const xcb_selection_request_event_t*>(Event);
            // A requestor that names no property is an old one: the target names it.
            xcb_atom_t Property = Request->property != XCB_NONE ? Request->property : Request->target;
            if (Request->target == Targets) {
                std::vector<xcb_atom_t> List{Targets};
                List.insert(List.end(), Served.begin(), Served.end());
                // With format 32 the length counts atoms, not bytes.
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Request->requestor, Property, XCB_ATOM_ATOM, 32,
                    static_cast<std::uint32_t>(List.size()), List.data());
            } else if (std::find(Served.begin(), Served.end(), Request->target) != Served.end()) {
                // PieceBytes is at most 65536. The server states its limit in units of four bytes,
                // hence the 4, and 64 bytes are left for the request's header. A text of exactly
                // that size still goes whole.
                if (Text.size() <= PieceBytes) {
                    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Request->requestor, Property, Request->target,
                        8, static_cast<std::uint32_t>(Text.size()), Text.data());
                } else {
                    const std::uint32_t EventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Must come before the notification: a deletion made before we listen would go
                    // unseen and the transfer would stall. The mask is ours alone and leaves the
                    // requestor's own untouched.
                    xcb_change_window_attributes(Connection, Request->requestor, XCB_CW_EVENT_MASK, &EventMask);
                    const auto Size = static_cast<std::uint32_t>(Text.size());
                    xcb_change_property(
                        Connection, XCB_PROP_MODE_REPLACE, Request->requestor, Property, Incr, 32, 1, &Size);
                    // No text is sent yet; the first piece waits until the reader deletes the INCR
                    // property.
                    Transfers.push_back({Request->requestor, Property, Request->target});
                }
            } else {
                Property = XCB_NONE; // refused
            }
            xcb_selection_notify_event_t Notify{};
            Notify.response_type = XCB_SELECTION_NOTIFY;
            Notify.time = Request->time;
            Notify.requestor = Request->requestor;
            Notify.selection = Request->selection;
            Notify.target = Request->target;
            Notify.property = Property;
            // xcb_send_event reads 32 bytes, but the structure has only 24, so it is copied into a
            // zeroed buffer of full size.
            char Buffer[32] = {};
            std::memcpy(Buffer, &Notify, sizeof Notify);
            // The server handles requests in order, so the property is in place before the
            // requestor hears of it.
            xcb_send_event(Connection, 0, Request->requestor, XCB_EVENT_MASK_NO_EVENT, Buffer);
            xcb_flush(Connection);
        } else if (Type == XCB_PROPERTY_NOTIFY) {
            const auto* Change = reinterpret_cast<const xcb_property_notify_event_t*>(Event);
            // Both must match, as one window may run several transfers through different
            // properties.
            const auto Transfer = std::find_if(Transfers.begin(), Transfers.end(), [Change](const TTransfer& Each) {
                return Each.Requestor == Change->window && Each.Property == Change->atom;
            });
            // Our own writes are reported here too, as new values; acting on them would overwrite
            // a piece before it was read.
            if (Change->state == XCB_PROPERTY_DELETE && Transfer != Transfers.end()) {
                // The reader took the last piece: the next, or an empty one to end.
                const std::size_t Size = std::min(PieceBytes, Text.size() - Transfer->Offset);
                // A text of 150000 bytes goes as 65536, 65536, 18928 and then 0 bytes, each after
                // a deletion.
                xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Transfer->Requestor, Transfer->Property,
                    Transfer->Target, 8, static_cast<std::uint32_t>(Size), Text.data() + Transfer->Offset);
                Transfer->Offset += Size;
                // The empty piece tells the reader it has everything. Its deletion later matches
                // no transfer and is ignored.
                if (Size == 0)
                    Transfers.erase(Transfer);
                xcb_flush(Connection);
            }
        }
        std::free(Event);
    }
    return 0;
}
