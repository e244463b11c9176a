/*
 * Follows logind over the system bus in a chain of asynchronous steps: subscribe to the manager's
 * signals, ask for this process's session, then subscribe to that session and read its LockedHint.
 * Callbacks hold a weak pointer, so a pending one does not keep a dropped session alive and does
 * nothing once it is gone. Lock signals, property changes and hint reads meet in one setter, which
 * reports changes of state alone. A failure of the first two steps ends the chain with a logged
 * reason.
 */
#include "Platform/bus/LoginSession.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/bus/SessionBus.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr double kCallTimeout = 10;

// logind is not on the bus at all (as opposed to answering that it knows no such session).
bool absent(const std::string& error) {
    // The bus names its error inside the text, so the test is by substring. "no answer in time" is
    // the wording SessionBus gives a call that passed its deadline; the two must stay the same.
    return error.find("ServiceUnknown") != std::string::npos || error.find("NameHasNoOwner") != std::string::npos ||
           error.find("no answer in time") != std::string::npos;
}

}  // namespace

std::shared_ptr<LoginSession> LoginSession::follow(Handlers handlers) {
    // The constructor is private, so make_shared cannot be used. start() is a separate step
    // because weak_from_this() yields nothing until a shared_ptr owns the object.
    std::shared_ptr<LoginSession> session(new LoginSession(std::move(handlers)));
    session->start();
    return session;
}

LoginSession::~LoginSession() = default;

void LoginSession::start() {
    std::weak_ptr<LoginSession> weak = weak_from_this();
    // The sleep notice is the manager's; the session is looked for once the subscription stands, so
    // nothing said meanwhile is missed.
    manager_ = SessionBus::subscribe(
        SessionBus::Bus::system, kLogind, kManager, kManagerPath,
        [weak](const SessionBus::Message& m) {
            auto self = weak.lock();
            // The type is checked first because g_variant_get requires a format that matches the
            // value. A message of another shape is ignored.
            if (!self || m.member != "PrepareForSleep" || !m.body ||
                !g_variant_is_of_type(m.body, G_VARIANT_TYPE("(b)")))
                return;
            gboolean sleeping = FALSE;
            g_variant_get(m.body, "(b)", &sleeping);
            self->setAsleep(sleeping);
        },
        [weak](const std::string& error) {
            auto self = weak.lock();
            if (!self) return;
            // An error here means there was no bus connection. Success says nothing about logind
            // itself, as a subscription stands without its sender; the session lookup finds that
            // out.
            if (!error.empty()) self->giveUp(error + ": screen lock and sleep are not followed");
            else self->findSession();
        });
}

void LoginSession::findSession() {
    std::weak_ptr<LoginSession> weak = weak_from_this();
    const char* id = std::getenv("XDG_SESSION_ID");
    // An empty XDG_SESSION_ID counts as unset, and the process id is sent instead. The argument
    // type follows the method: a string for GetSession, a uint32 for GetSessionByPID.
    const bool byId = id && *id;
    GVariant* arguments = byId ? g_variant_new("(s)", id) : g_variant_new("(u)", guint32(::getpid()));
    SessionBus::call(SessionBus::Bus::system, kLogind, kManagerPath, kManager, byId ? "GetSession" : "GetSessionByPID",
                     arguments, kCallTimeout, [weak](GVariant* reply, const std::string& error) {
                         auto self = weak.lock();
                         if (!self) return;
                         if (!reply || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(o)"))) {
                             if (absent(error)) {
                                 // Without logind no sleep notice can be expected, so that
                                 // subscription is dropped too. In the other branch logind did
                                 // answer, and manager_ stays so that sleep is still followed.
                                 self->manager_.reset();
                                 self->giveUp("logind is not on the system bus (" + error +
                                              "): screen lock and sleep are not followed");
                             } else {
                                 self->giveUp("logind knows no session of this process (" +
                                              (error.empty() ? std::string("an answer of another type") : error) +
                                              "): the screen lock is not followed, sleep is");
                             }
                             return;
                         }
                         const gchar* path = nullptr;
                         // "&o" borrows the path from the reply, which is valid during this
                         // callback; followSession receives it as a string of its own.
                         g_variant_get(reply, "(&o)", &path);
                         self->followSession(path);
                     });
}

void LoginSession::followSession(const std::string& path) {
    std::weak_ptr<LoginSession> weak = weak_from_this();
    session_ = SessionBus::subscribe(SessionBus::Bus::system, kLogind, kSession, path,
                                     [weak](const SessionBus::Message& m) {
                                         auto self = weak.lock();
                                         if (!self) return;
                                         if (m.member == "Lock") self->setLocked(true);
                                         else if (m.member == "Unlock") self->setLocked(false);
                                     },
                                     nullptr);
    // A locker that holds the screen sets the session's LockedHint; it is read now and followed.
    auto readHint = [weak, path] {
        // The path is captured by value because this runs after followSession has returned, and
        // again whenever the hint is invalidated.
        SessionBus::call(SessionBus::Bus::system, kLogind, path, kProperties, "Get",
                         g_variant_new("(ss)", kSession, "LockedHint"), kCallTimeout,
                         [weak](GVariant* reply, const std::string&) {
                             auto self = weak.lock();
                             // A failed or oddly typed answer leaves the lock state as it was.
                             if (!self || !reply || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) return;
                             GVariant* value = nullptr;
                             // "v" hands out a new reference to the inner value, hence the unref
                             // below.
                             g_variant_get(reply, "(v)", &value);
                             if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                                 self->setLocked(g_variant_get_boolean(value));
                             g_variant_unref(value);
                         });
    };
    // The first read waits until this subscription stands, so a hint that changes between the two
    // is not lost.
    properties_ = SessionBus::subscribe(
        SessionBus::Bus::system, kLogind, kProperties, path,
        [weak, readHint](const SessionBus::Message& m) {
            auto self = weak.lock();
            if (!self || m.member != "PropertiesChanged" || !m.body ||
                !g_variant_is_of_type(m.body, G_VARIANT_TYPE("(sa{sv}as)")))
                return;
            const gchar* interface = nullptr;
            GVariant* changed = nullptr;
            const gchar** invalidated = nullptr;
            // Three kinds of ownership: "&s" is borrowed, "@a{sv}" is a new reference to unref,
            // and "^a&s" allocates the array but not its strings, so g_free alone releases it.
            g_variant_get(m.body, "(&s@a{sv}^a&s)", &interface, &changed, &invalidated);
            if (std::string(interface) == kSession) {
                gboolean hint = FALSE;
                // A change carries the new value in `changed`; an invalidated property is listed
                // by name without a value and has to be fetched.
                if (g_variant_lookup(changed, "LockedHint", "b", &hint)) self->setLocked(hint);
                for (const gchar** name = invalidated; name && *name; ++name)
                    if (std::string(*name) == "LockedHint") readHint();
            }
            g_variant_unref(changed);
            g_free(invalidated);
        },
        [weak, readHint](const std::string& error) {
            if (error.empty()) readHint();
        });
}

// One lock can arrive both as a Lock signal and as LockedHint true: the first calls the handler,
// the second finds locked_ equal and returns. As locked_ starts false, a first hint of false
// reports nothing. The field is set before the handler runs, so locked() already answers the new
// state there.
void LoginSession::setLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    if (handlers_.locked) handlers_.locked(locked);
}

// A wake notice with no sleep notice before it changes nothing and is not reported.
void LoginSession::setAsleep(bool asleep) {
    if (asleep == asleep_) return;
    asleep_ = asleep;
    if (handlers_.sleeping) handlers_.sleeping(asleep);
}

// The first reason stands: unavailable_ doubles as the mark that the log line was written.
void LoginSession::giveUp(const std::string& why) {
    if (!unavailable_.empty()) return;
    unavailable_ = why;
    SystemLog::info("logind: " + why);
}

}  // namespace vorn
