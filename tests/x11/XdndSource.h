#pragma once
// The source side of an XDND drag, on a test's own X connection: it owns XdndSelection with the data
// it offers, sends Enter, Position, Leave and Drop to a target window, answers the target's requests
// for the data while it waits (or never does, or trickles one byte a step of an INCR answer that
// never ends), and hands back the target's Status and Finished messages.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

class XdndSource {
public:
    enum class Giving { answers, never, trickles };
    // Offers `data` by target name, in order; `answers` false: it never answers a request for data.
    XdndSource(xcb_connection_t* c, xcb_window_t root, std::vector<std::pair<std::string, std::string>> data,
               bool answers = true)
        : XdndSource(c, root, std::move(data), answers ? Giving::answers : Giving::never) {}
    XdndSource(xcb_connection_t* c, xcb_window_t root, std::vector<std::pair<std::string, std::string>> data, Giving giving)
        : c_(c), data_(std::move(data)), answers_(giving == Giving::answers), trickles_(giving == Giving::trickles) {
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        std::vector<uint32_t> types;
        for (auto& [target, bytes] : data_) types.push_back(atom(target));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                            uint32_t(types.size()), types.data());
        xcb_set_selection_owner(c_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    ~XdndSource() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }

    struct Answer {
        bool accepted = false;
        std::string action;  // the atom's name, empty for None
    };

    void enter(xcb_window_t target) {
        std::vector<uint32_t> types;
        for (auto& [name, bytes] : data_) types.push_back(atom(name));
        // Up to three types go in the message; more are on the type list.
        uint32_t more = types.size() > 3 ? 1 : 0;
        types.resize(3, 0);
        send(target, "XdndEnter", {window_, (5u << 24) | more, types[0], types[1], types[2]});
    }
    // The pointer at a root point; the target's XdndStatus.
    std::optional<Answer> position(xcb_window_t target, int x, int y) {
        send(target, "XdndPosition", {window_, 0, uint32_t(x) << 16 | uint32_t(y), XCB_CURRENT_TIME, atom("XdndActionCopy")});
        return await("XdndStatus");
    }
    void leave(xcb_window_t target) { send(target, "XdndLeave", {window_, 0, 0, 0, 0}); }
    std::optional<Answer> drop(xcb_window_t target) {
        send(target, "XdndDrop", {window_, 0, XCB_CURRENT_TIME, 0, 0});
        return await("XdndFinished");
    }
    // How many requests for data were answered, and how many came.
    int served() const { return served_; }
    int requests() const { return requests_; }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.c_str()), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    std::string name(xcb_atom_t a) {
        if (!a) return "";
        auto* r = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
        std::string out = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "";
        std::free(r);
        return out;
    }
    void send(xcb_window_t target, const std::string& type, const std::vector<uint32_t>& data) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = target;
        e.type = atom(type);
        for (size_t i = 0; i < 5; ++i) e.data.data32[i] = data[i];
        char buffer[32] = {};
        std::memcpy(buffer, &e, sizeof e);
        xcb_send_event(c_, 0, target, XCB_EVENT_MASK_NO_EVENT, buffer);
        xcb_flush(c_);
    }
    // Serves requests for the data until the target's message of `type` comes (or the deadline).
    std::optional<Answer> await(const std::string& type) {
        const xcb_atom_t wanted = atom(type);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(20 * timeScale());
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                std::optional<Answer> got;
                const uint8_t kind = e->response_type & 0x7f;
                if (kind == XCB_CLIENT_MESSAGE) {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    if (m->type == wanted) {
                        const uint32_t action = m->data.data32[type == "XdndStatus" ? 4 : 2];
                        got = Answer{(m->data.data32[1] & 1) != 0, name(action)};
                    }
                } else if (kind == XCB_SELECTION_REQUEST) {
                    ++requests_;
                    serve(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                } else if (kind == XCB_PROPERTY_NOTIFY) {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    // The target took a step: the next comes a while later, one byte of it.
                    if (trickling_ && p->state == XCB_PROPERTY_DELETE && p->window == trickling_->first &&
                        p->atom == trickling_->second)
                        nextStepAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                }
                std::free(e);
                if (got) return got;
            }
            if (trickling_ && nextStepAt_ && std::chrono::steady_clock::now() >= *nextStepAt_) {
                nextStepAt_.reset();
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, trickling_->first, trickling_->second, atom("UTF8_STRING"), 8, 1, "x");
                xcb_flush(c_);
            }
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return std::nullopt;
    }
    void serve(const xcb_selection_request_event_t& r) {
        if (trickles_) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &mask);
            uint32_t size = 1 << 20;
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, atom("INCR"), 32, 1, &size);
            trickling_ = std::pair{r.requestor, r.property};
        }
        if (!answers_ && !trickles_) return;
        const std::string target = name(r.target);
        xcb_atom_t property = trickles_ ? r.property : XCB_NONE;
        for (auto& [t, bytes] : data_)
            if (t == target && !trickles_) {
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, r.target, 8, uint32_t(bytes.size()),
                                    bytes.data());
                property = r.property;
                ++served_;
            }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        char buffer[32] = {};
        std::memcpy(buffer, &n, sizeof n);
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    std::vector<std::pair<std::string, std::string>> data_;
    bool answers_;
    bool trickles_ = false;
    int served_ = 0;
    int requests_ = 0;
    std::optional<std::pair<xcb_window_t, xcb_atom_t>> trickling_;  // the requestor's property being trickled
    std::optional<std::chrono::steady_clock::time_point> nextStepAt_;
};

}  // namespace vorn::test
