/*
 * Wraps an xcb connection: opening it, translating atoms, reading properties, and writing
 * properties and messages. Reads come in two halves, a request that returns a cookie and answer()
 * that waits for the reply, so callers can send several before waiting. The two atom maps are a
 * shared cache under atomsMutex_, filled from either direction. Writes are only queued: nothing
 * here flushes, and their errors are not checked but arrive in the event queue.
 */
#include "Platform/x11/X11Connection.h"

#include <cstdlib>
#include <cstring>

#include "Platform/x11/IcccmText.h"

namespace vorn::x11 {

// Any other format gives an empty list, as does an empty property, so callers must check before
// taking words[0]. Bytes left over after the last whole word are dropped.
std::vector<uint32_t> Property::words() const {
    std::vector<uint32_t> out;
    if (format != 32) return out;
    out.resize(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// Splits at NUL bytes. A closing NUL adds no empty string, so "a", NUL, "b", NUL gives two
// strings, but two NULs in a row do give an empty one between them.
std::vector<std::string> Property::strings() const {
    std::vector<std::string> out;
    if (format != 8) return out;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string X11Connection::errorText(int error) {
    switch (error) {
        case 0: return "the connection is sound";
        case XCB_CONN_ERROR: return "the server closed the connection (it ended, or the socket failed)";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension the server lacks was used";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request longer than the server takes";
        case XCB_CONN_CLOSED_PARSE_ERR: return "the display name could not be read";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
        default: return "connection error " + std::to_string(error);
    }
}

Result<std::unique_ptr<X11Connection>, std::string> X11Connection::open(const std::string& display) {
    const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
    if (!name || !*name) return unexpected(std::string("no X display (DISPLAY is not set)"));
    std::unique_ptr<X11Connection> made(new X11Connection());
    made->name_ = name;
    int screenNumber = 0;
    made->c_ = xcb_connect(name, &screenNumber);
    // xcb_connect returns a connection object even when it fails, and that must be disconnected
    // too; the destructor of `made` does so on each early return from here on.
    if (xcb_connection_has_error(made->c_)) return unexpected("no X display at " + made->name_);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(made->c_));
    // The setup lists screens only as a sequence, so the wanted one is reached by stepping; `rem`
    // is 0 once the number lies past the last.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return unexpected("no screen " + std::to_string(screenNumber) + " on X display " + made->name_);
    made->screenNumber_ = screenNumber;
    made->screen_ = it.data;
    return made;
}

X11Connection::~X11Connection() {
    if (c_) xcb_disconnect(c_);
}

// All requests go out before the first reply is read, so many names cost about one round trip
// instead of one each. A name whose request fails is left out of the maps, and atom() then gives
// XCB_ATOM_NONE for it.
void X11Connection::intern(const std::vector<std::string>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (auto& n : names) cookies.push_back(xcb_intern_atom(c_, 0, uint16_t(n.size()), n.c_str()));
    // Held while the replies are awaited, so other threads' atom lookups wait as well.
    std::lock_guard lock(atomsMutex_);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* reply = xcb_intern_atom_reply(c_, cookies[i], nullptr);
        if (!reply) continue;
        atoms_[names[i]] = reply->atom;
        names_[reply->atom] = names[i];
        std::free(reply);
    }
}

xcb_atom_t X11Connection::atom(const std::string& name) {
    {
        std::lock_guard lock(atomsMutex_);
        if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    }
    // intern() takes atomsMutex_ itself, so the lock above has to be released first. Two threads
    // may both miss and ask; the server gives both the same atom.
    intern({name});
    std::lock_guard lock(atomsMutex_);
    auto it = atoms_.find(name);
    return it == atoms_.end() ? xcb_atom_t(XCB_ATOM_NONE) : it->second;
}

std::string X11Connection::atomName(xcb_atom_t atom) {
    {
        std::lock_guard lock(atomsMutex_);
        if (auto it = names_.find(atom); it != names_.end()) return it->second;
    }
    // Asked without the lock, so a slow reply does not hold up other lookups. A failure returns an
    // empty name and is not cached, so the next call asks again.
    auto* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr);
    if (!reply) return {};
    // The name in the reply has no closing NUL, so its length must be passed.
    std::string name(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    std::lock_guard lock(atomsMutex_);
    names_[atom] = name;
    atoms_[name] = atom;
    return name;
}

// `maxWords` counts 32-bit units whatever the property's format, and a longer value is cut there.
// Each cookie should go to answer() once.
xcb_get_property_cookie_t X11Connection::askProperty(xcb_window_t window, xcb_atom_t property, uint32_t maxWords) {
    return xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxWords);
}

std::optional<Property> X11Connection::answer(xcb_get_property_cookie_t cookie) {
    auto* reply = xcb_get_property_reply(c_, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<Property> out;
    // A type of NONE means the window has no such property. That and a failed request, such as for
    // a window already destroyed, both give nullopt, while a property that exists but is empty
    // gives a Property without bytes.
    if (reply->type != XCB_ATOM_NONE) {
        Property p;
        p.type = reply->type;
        p.format = reply->format;
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       size_t(xcb_get_property_value_length(reply)));
        out = std::move(p);
    }
    std::free(reply);
    return out;
}

std::optional<Property> X11Connection::property(xcb_window_t window, xcb_atom_t property, uint32_t maxWords) {
    return answer(askProperty(window, property, maxWords));
}

void X11Connection::setWords(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::vector<uint32_t>& words) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(words.size()), words.data());
}

void X11Connection::setText(xcb_window_t window, xcb_atom_t property, const std::string& text) {
    // The first use of atom() for a name waits for the server; later ones come from the cache.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, atom("UTF8_STRING"), 8, uint32_t(text.size()),
                        text.data());
}

// Writes the title twice: as UTF-8 for EWMH readers, and as WM_NAME for older ones, typed STRING
// when the text fits Latin-1 and COMPOUND_TEXT otherwise.
void X11Connection::setTitle(xcb_window_t window, const std::string& utf8) {
    setText(window, atom("_NET_WM_NAME"), utf8);
    const IcccmText name = IcccmText::fromUtf8(utf8);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        name.latin1 ? xcb_atom_t(XCB_ATOM_STRING) : atom("COMPOUND_TEXT"), 8, uint32_t(name.bytes.size()),
                        name.bytes.data());
}

void X11Connection::remove(xcb_window_t window, xcb_atom_t property) { xcb_delete_property(c_, window, property); }

void X11Connection::sendMessage(xcb_window_t window, xcb_atom_t type, const std::vector<uint32_t>& data, bool toRoot) {
    xcb_client_message_event_t e;
    // Cleared first, so data words the caller does not give go out as 0. A client message holds
    // five 32-bit words; more are dropped.
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    for (size_t i = 0; i < data.size() && i < 5; ++i) e.data.data32[i] = data[i];
    xcb_window_t destination = toRoot ? root() : window;
    // Sent to the root, the message reaches whoever selected these substructure events, as a
    // window manager does, while e.window still names the window concerned. With an empty mask it
    // goes to the client that created the window.
    uint32_t mask = toRoot ? (XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) : XCB_EVENT_MASK_NO_EVENT;
    xcb_send_event(c_, 0, destination, mask, reinterpret_cast<const char*>(&e));
}

}  // namespace vorn::x11
