#pragma once
// One connection to an X server: the screen and root window, interned atoms (cached both ways),
// property reads as batched cookies or single round trips, and property writes. Any thread may
// send requests through it; only the owner's loop reads events.
#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::x11 {

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    std::string bytes;

    std::vector<uint32_t> words() const;  // format 32
    // NUL-separated strings (WM_CLASS); a trailing NUL ends the last one.
    std::vector<std::string> strings() const;
};

class X11Connection {
public:
    // `display` empty: $DISPLAY. The refusal says which display could not be reached.
    static Result<std::unique_ptr<X11Connection>, std::string> open(const std::string& display);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return c_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    const std::string& displayName() const { return name_; }
    int screenNumber() const { return screenNumber_; }
    int fd() const { return xcb_get_file_descriptor(c_); }
    bool broken() const { return xcb_connection_has_error(c_) != 0; }
    // What an xcb connection error code means, for a person.
    static std::string errorText(int error);

    // Interns every name in one round trip.
    void intern(const std::vector<std::string>& names);
    xcb_atom_t atom(const std::string& name);  // interned on first use
    std::string atomName(xcb_atom_t atom);

    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property, uint32_t maxWords = 4096);
    std::optional<Property> answer(xcb_get_property_cookie_t cookie);
    std::optional<Property> property(xcb_window_t window, xcb_atom_t property, uint32_t maxWords = 4096);

    void setWords(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::vector<uint32_t>& words);
    void setText(xcb_window_t window, xcb_atom_t property, const std::string& text);  // UTF8_STRING
    // A window's title: UTF-8 _NET_WM_NAME, and WM_NAME typed as the ICCCM asks (IcccmText).
    void setTitle(xcb_window_t window, const std::string& utf8);
    void remove(xcb_window_t window, xcb_atom_t property);
    // A 32-bit client message to `window`, or to the root for the root's listeners when `toRoot`.
    void sendMessage(xcb_window_t window, xcb_atom_t type, const std::vector<uint32_t>& data, bool toRoot = false);
    void flush() { xcb_flush(c_); }

private:
    X11Connection() = default;
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::string name_;
    std::mutex atomsMutex_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::map<xcb_atom_t, std::string> names_;
};

}  // namespace vorn::x11
