/*
 * Follows desktop notifications by listening to the session bus and pairing each Notify call with
 * its answer. watch sets up the monitor, which passes every message to heard. A Notify call waits
 * in waiting_ until the reply or error to it arrives, and only then goes to the posted handler.
 * Closings are reported as they are heard, without consulting waiting_.
 */
#include "Platform/notifications/NotificationBus.h"

#include <gio/gio.h>

#include "Platform/bus/SessionBus.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {

constexpr const char* notificationsName = "org.freedesktop.Notifications";
// An entry otherwise leaves the map only when its answer is heard, so calls never answered would
// pile up without a limit.
constexpr std::size_t waitingLimit = 256;

// The child comes with a reference of its own, released here once the text, which points into it,
// has been copied. A child of another type gives an empty string.
std::string textOf(GVariant* tuple, gsize index) {
    GVariant* child = g_variant_get_child_value(tuple, index);
    std::string text = g_variant_is_of_type(child, G_VARIANT_TYPE_STRING) ? g_variant_get_string(child, nullptr) : "";
    g_variant_unref(child);
    return text;
}

uint32_t numberOf(GVariant* tuple, gsize index) {
    GVariant* child = g_variant_get_child_value(tuple, index);
    const uint32_t value = g_variant_is_of_type(child, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(child) : 0;
    g_variant_unref(child);
    return value;
}

// The first argument of a body when it is a number: the id of a close, a closed signal or a reply.
std::optional<uint32_t> leadingNumber(GVariant* body) {
    if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE) || g_variant_n_children(body) < 1) return std::nullopt;
    GVariant* child = g_variant_get_child_value(body, 0);
    std::optional<uint32_t> value;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE_UINT32)) value = g_variant_get_uint32(child);
    g_variant_unref(child);
    return value;
}

}  // namespace

NotificationBus::NotificationBus(Handlers handlers) : handlers_(std::move(handlers)) {}

NotificationBus::~NotificationBus() = default;

std::shared_ptr<NotificationBus> NotificationBus::watch(Handlers handlers) {
    std::shared_ptr<NotificationBus> bus(new NotificationBus(std::move(handlers)));
    // The callbacks hold only a weak pointer: the bus owns the monitor, so a strong one could keep
    // both alive for good. A message arriving after the bus is gone is ignored.
    std::weak_ptr<NotificationBus> weak = bus;
    const std::string iface = std::string("interface='") + notificationsName + "'";
    // Replies and errors carry no interface or member to match on, so the last two rules let in
    // all of them and heard picks out those it is waiting for.
    bus->monitor_ = SessionBus::monitor(
        {"type='method_call'," + iface + ",member='Notify'", "type='method_call'," + iface + ",member='CloseNotification'",
         "type='signal'," + iface + ",member='NotificationClosed'", "type='method_return'", "type='error'"},
        [weak](const SessionBus::Message& message) {
            if (auto self = weak.lock()) self->heard(message);
        },
        [weak](const std::string& error) {
            auto self = weak.lock();
            if (self && self->handlers_.ready) self->handlers_.ready(error);
        });
    return bus;
}

void NotificationBus::heard(const SessionBus::Message& m) {
    using Kind = SessionBus::Message::Kind;
    // The type check guarantees the children read below; a call of any other shape is ignored.
    if (m.kind == Kind::call && m.interface == notificationsName && m.member == "Notify") {
        // (susssasa{sv}i): app, replaces, icon, summary, body, actions, hints, expiry.
        if (!m.body || !g_variant_is_of_type(m.body, G_VARIANT_TYPE("(susssasa{sv}i)"))) return;
        Posted posted;
        posted.app = textOf(m.body, 0);
        posted.replaces = numberOf(m.body, 1);
        posted.summary = textOf(m.body, 3);
        posted.body = textOf(m.body, 4);
        if (waiting_.size() >= waitingLimit) waiting_.erase(waiting_.begin());
        // The sender and serial together identify a call, since serials are counted per
        // connection.
        waiting_[{m.sender, m.serial}] = std::move(posted);
        return;
    }
    if (m.kind == Kind::reply || m.kind == Kind::error) {
        // An answer is addressed to the caller and quotes its serial, so a call with serial 7 from
        // :1.42 is found by the destination :1.42 and reply serial 7. Answers to other calls find
        // nothing.
        auto it = waiting_.find({m.destination, m.replySerial});
        if (it == waiting_.end()) return;
        // The entry is taken out before the handler runs, so the map is no longer touched
        // afterwards.
        Posted posted = std::move(it->second);
        waiting_.erase(it);
        if (m.kind == Kind::reply) posted.id = leadingNumber(m.body);
        // An answer with id 12 gives "notification-12"; an error to the call above gives
        // "notification-:1.42-7".
        posted.key = posted.id ? "notification-" + std::to_string(*posted.id)
                               : "notification-" + m.destination + "-" + std::to_string(m.replySerial);
        if (handlers_.posted) handlers_.posted(posted);
        return;
    }
    // Both the request to close and the daemon's signal count, so the handler can be told of the
    // same id twice.
    const bool closeCall = m.kind == Kind::call && m.member == "CloseNotification";
    const bool closedSignal = m.kind == Kind::signal && m.member == "NotificationClosed";
    if ((closeCall || closedSignal) && m.interface == notificationsName)
        if (auto id = leadingNumber(m.body); id && handlers_.closed) handlers_.closed(*id);
}

void NotificationBus::close(uint32_t id) {
    // The callback captures only the id, by value, so it depends on no NotificationBus still being
    // there when the answer comes.
    SessionBus::call(notificationsName, "/org/freedesktop/Notifications", notificationsName, "CloseNotification",
                     g_variant_new("(u)", id), 5.0, [id](GVariant*, const std::string& error) {
                         if (!error.empty())
                             SystemLog::info("notifications: closing " + std::to_string(id) + " failed: " + error);
                     });
}

}  // namespace vorn
