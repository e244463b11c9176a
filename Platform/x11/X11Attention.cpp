// A client's ask for the user, and the focused mark, on the X11 desk.
#include "Platform/x11/X11Attention.h"

#include <vector>

namespace vorn::x11 {

namespace {
constexpr uint32_t kUrgencyHint = 1u << 8;  // XUrgencyHint of WM_HINTS' flags
}  // namespace

bool X11Attention::urgentHint(const std::optional<Property>& hints) {
    auto words = hints ? hints->words() : std::vector<uint32_t>{};
    return !words.empty() && (words[0] & kUrgencyHint);
}

bool X11Attention::ask(X11Client& c, bool wanted) {
    if (wanted && c.state.focused) wanted = false;
    if (c.state.demandsAttention == wanted) return false;
    c.state.demandsAttention = wanted;
    writeState_(c);
    return true;
}

void X11Attention::keysAt(xcb_window_t window, X11Clients& clients) {
    if (keysAt_ == window) return;
    if (auto before = clients.find(keysAt_); before != clients.end() && before->second.state.focused) {
        before->second.state.focused = false;
        writeState_(before->second);
    }
    keysAt_ = window;
    if (auto now = clients.find(window); now != clients.end()) {
        now->second.state.focused = true;
        writeState_(now->second);
    }
}

}  // namespace vorn::x11
