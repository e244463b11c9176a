/*
 * Runs D-Bus work on one background thread and brings its results to the main loop through
 * posters. Calls, subscriptions, monitors and the dropping of a handle are queued there as jobs,
 * and their order is what lets a drop find the state that the earlier subscribe filled in. Calls
 * and subscriptions share one held connection per bus, while a monitor opens its own. State shared
 * between threads is either touched on one thread only, guarded by the mutex, or kept alive by
 * shared pointers that outlast the caller's handle.
 */
#include "Platform/bus/SessionBus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "Platform/core/RunLoop.h"

namespace vorn {

namespace SessionBus {

namespace {

using VariantRef = std::shared_ptr<GVariant>;

// Holds a value: a floating one is taken over, any other gets a reference of its own.
VariantRef keep(GVariant* value) {
    if (!value) return nullptr;
    return VariantRef(g_variant_ref_sink(value), g_variant_unref);
}

// Holds a value whose reference the caller already owns (a call's reply).
VariantRef owned(GVariant* value) { return value ? VariantRef(value, g_variant_unref) : nullptr; }

// Takes over the error and frees it, so the caller must not touch it afterwards.
std::string errorText(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// The environment is read at each use, so a changed address is noticed by the next job. The system
// bus has a standard socket to fall back on; the session bus has none, and its empty address makes
// connect() refuse.
std::string busAddress(Bus bus = Bus::session) {
    if (bus == Bus::system) {
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        return address && *address ? address : "unix:path=/run/dbus/system_bus_socket";
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address ? address : "";
}

const char* busName(Bus bus) { return bus == Bus::system ? "system bus" : "session bus"; }

// GLib's main context on its own thread, with a queue of jobs run there in the order given.
class BusThread {
public:
    static BusThread& shared() {
        // Never destroyed: the thread lives as long as the process, so no job finds it gone.
        static BusThread* thread = new BusThread;
        return *thread;
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        // Each post attaches a one-shot source, yet one drain() may run several queued jobs, so a
        // later source can find the queue empty. The context keeps its own reference to an
        // attached source, which is why ours is released.
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, &BusThread::drain, this, nullptr);
        g_source_attach(source, context_);
        g_source_unref(source);
    }

    GMainContext* context() const { return context_; }

    // Bus thread: the connection to the bus named now, made when there is none or it closed.
    GDBusConnection* connection(std::string& error, Bus bus = Bus::session) {
        const std::string address = busAddress(bus);
        // A reference to the slot, so that the assignments below change connection_ itself.
        GDBusConnection*& held = connection_[int(bus)];
        if (held && (address != address_[int(bus)] || g_dbus_connection_is_closed(held))) {
            // This gives up the cache's reference alone. Subscriptions on the old connection hold
            // their own and can still unsubscribe from it.
            g_object_unref(held);
            held = nullptr;
        }
        if (!held) held = connect(address, error, bus);
        // Noted only on success; after a failure the slot is null and the next job tries again.
        if (held) address_[int(bus)] = address;
        return held;
    }

    // Blocks the calling thread until the connection is made or fails. The caller owns the
    // returned reference; on null, `error` holds the reason.
    static GDBusConnection* connect(const std::string& address, std::string& error, Bus bus = Bus::session) {
        if (address.empty()) {
            error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
            return nullptr;
        }
        GError* failure = nullptr;
        GDBusConnection* made = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &failure);
        // With exit-on-close set, GDBus would end the whole process when the bus goes away.
        if (!made) error = std::string("no ") + busName(bus) + ": " + errorText(failure);
        else g_dbus_connection_set_exit_on_close(made, FALSE);
        return made;
    }

    std::string uniqueName() {
        std::lock_guard lock(mutex_);
        return uniqueName_;
    }
    // Written on the bus thread and read from others, hence the lock. It is called for session bus
    // connections only.
    void noteUniqueName(GDBusConnection* connection) {
        const char* name = g_dbus_connection_get_unique_name(connection);
        std::lock_guard lock(mutex_);
        uniqueName_ = name ? name : "";
    }

private:
    BusThread() : context_(g_main_context_new()) {
        std::thread([this] {
            // GDBus delivers signals and call results to the thread-default context of the thread
            // that asked. Without this push they would go to the global default context instead of
            // this loop.
            g_main_context_push_thread_default(context_);
            GMainLoop* loop = g_main_loop_new(context_, FALSE);
            g_main_loop_run(loop);
        }).detach();
    }

    static gboolean drain(gpointer self) {
        auto* thread = static_cast<BusThread*>(self);
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(thread->mutex_);
                if (thread->jobs_.empty()) break;
                // The job is taken out under the lock but run after it is released, so a job may
                // itself call post() without deadlock.
                job = std::move(thread->jobs_.front());
                thread->jobs_.pop_front();
            }
            job();
        }
        // The source has done its work; a later post() attaches a new one.
        return G_SOURCE_REMOVE;
    }

    GMainContext* context_;
    // Guards jobs_ and uniqueName_. The connections and addresses need no lock, as they stay on
    // the bus thread.
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    GDBusConnection* connection_[2] = {nullptr, nullptr};  // by Bus; bus thread only
    std::string address_[2];                                // bus thread only
    std::string uniqueName_;
};

// One call in flight on the bus thread: answered once, by the reply or by the deadline.
struct PendingCall {
    Done done;
    RunLoop::Poster poster;
    GCancellable* cancellable = g_cancellable_new();
    bool answered = false;
    // Source id of the deadline in the bus thread's context; 0 when it is not set or has already
    // fired.
    guint timer = 0;

    ~PendingCall() { g_object_unref(cancellable); }

    void answer(VariantRef reply, std::string error) {
        // The reply, the deadline and a failed connection can all end up here; the first wins and
        // the rest are ignored.
        if (answered) return;
        answered = true;
        if (timer) {
            GSource* source = g_main_context_find_source_by_id(BusThread::shared().context(), timer);
            if (source) g_source_destroy(source);
            timer = 0;
        }
        // After a deadline this aborts the call still in flight, whose callback then comes back
        // with a cancellation error and stops at `answered`. After a reply it has nothing left to
        // abort.
        g_cancellable_cancel(cancellable);
        // The handler runs on the main loop and borrows the reply for the length of the call; to
        // keep it longer it must take a reference. `done` is called unchecked, so it must not be
        // empty.
        poster.post([done = std::move(done), reply, error = std::move(error)] { done(reply.get(), error); });
    }
};

Message messageOf(GDBusMessage* message) {
    // GDBus answers null for a header the message lacks, and a std::string cannot be built from
    // null.
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    Message m;
    m.sender = text(g_dbus_message_get_sender(message));
    m.destination = text(g_dbus_message_get_destination(message));
    m.path = text(g_dbus_message_get_path(message));
    m.interface = text(g_dbus_message_get_interface(message));
    m.member = text(g_dbus_message_get_member(message));
    m.serial = g_dbus_message_get_serial(message);
    m.replySerial = g_dbus_message_get_reply_serial(message);
    switch (g_dbus_message_get_message_type(message)) {
        case G_DBUS_MESSAGE_TYPE_METHOD_RETURN: m.kind = Message::Kind::reply; break;
        case G_DBUS_MESSAGE_TYPE_ERROR: m.kind = Message::Kind::error; break;
        case G_DBUS_MESSAGE_TYPE_SIGNAL: m.kind = Message::Kind::signal; break;
        default: m.kind = Message::Kind::call; break;
    }
    return m;
}

// Hands a message heard on the bus thread to the main loop, its body kept alive until then.
void deliver(const RunLoop::Poster& poster, const std::shared_ptr<std::function<void(const Message&)>>& heard,
             Message message, GVariant* body) {
    // The body pointer is set when the job runs and borrows from the captured reference, so a
    // handler that wants the body later needs a reference of its own.
    poster.post([heard, message = std::move(message), body = keep(body)]() mutable {
        message.body = body.get();
        (*heard)(message);
    });
}

}  // namespace

// A subscription or a monitor; dropped on the main thread, ended on the bus thread. What it holds on
// the bus is filled and emptied on the bus thread only, in the order of its jobs.
class Subscription {
public:
    // Shared by the handle and its jobs, so it outlives the handle. `signal` is set by subscribe()
    // on the shared connection, `filter` by monitor() on a private one; a null connection means
    // nothing was set up or it was already ended.
    struct OnBus {
        GDBusConnection* connection = nullptr;
        guint signal = 0;
        guint filter = 0;
    };

    // Clearing the flag first silences messages already posted to the main loop. The bus side is
    // released by a later job, which captures onBus_ rather than `this` because the object is gone
    // by then.
    ~Subscription() {
        *alive_ = false;
        BusThread::shared().post([held = onBus_] {
            if (!held->connection) return;
            if (held->signal) g_dbus_connection_signal_unsubscribe(held->connection, held->signal);
            // A filter marks a monitor's own connection, which is closed here. A subscription's
            // connection is shared with others and stays open.
            if (held->filter) {
                g_dbus_connection_remove_filter(held->connection, held->filter);
                g_dbus_connection_close(held->connection, nullptr, nullptr, nullptr);
            }
            g_object_unref(held->connection);
            held->connection = nullptr;
        });
    }

    // What the bus thread hands each message to: the main loop's poster and the caller's handler,
    // silent once the handle was dropped.
    struct Heard {
        RunLoop::Poster poster;
        std::shared_ptr<std::function<void(const Message&)>> handler;
    };
    // The wrapper captures alive_ by value, so it can be run after the Subscription is destroyed
    // and still find the flag.
    Heard heard(std::function<void(const Message&)> handler) const {
        return {RunLoop::main().poster(),
                std::make_shared<std::function<void(const Message&)>>(
                    [alive = alive_, handler = std::move(handler)](const Message& m) {
                        if (*alive) handler(m);
                    })};
    }

    std::shared_ptr<OnBus> onBus_ = std::make_shared<OnBus>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void call(const std::string& destination, const std::string& path, const std::string& interface,
          const std::string& method, GVariant* parameters, double timeoutSeconds, Done done) {
    call(Bus::session, destination, path, interface, method, parameters, timeoutSeconds, std::move(done));
}

void call(Bus bus, const std::string& destination, const std::string& path, const std::string& interface,
          const std::string& method, GVariant* parameters, double timeoutSeconds, Done done) {
    auto pending = std::make_shared<PendingCall>();
    pending->done = std::move(done);
    pending->poster = RunLoop::main().poster();
    // Sinks a floating argument on the calling thread, before the job is queued. Null is allowed
    // and means no arguments.
    VariantRef arguments = keep(parameters);
    BusThread::shared().post([=] {
        auto& thread = BusThread::shared();
        // One deadline for everything: the connection and the call.
        GSource* timer = g_timeout_source_new(guint(std::max(1.0, timeoutSeconds * 1000)));
        // GLib carries a plain pointer, so a shared_ptr on the heap keeps the pending call alive
        // for the timer; the destroy function deletes it whether the timer fires or is cancelled.
        auto* held = new std::shared_ptr<PendingCall>(pending);
        g_source_set_callback(
            timer,
            [](gpointer data) -> gboolean {
                auto& call = **static_cast<std::shared_ptr<PendingCall>*>(data);
                // The source is already firing and its return value removes it, so answer() must
                // not look it up.
                call.timer = 0;
                call.answer(nullptr, "no answer in time");
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::shared_ptr<PendingCall>*>(data); });
        pending->timer = g_source_attach(timer, thread.context());
        g_source_unref(timer);

        std::string error;
        GDBusConnection* connection = thread.connection(error, bus);
        if (!connection) {
            // Uses the same path as a reply, which also removes the timer just attached.
            pending->answer(nullptr, error);
            return;
        }
        if (bus == Bus::session) thread.noteUniqueName(connection);
        // The timeout is in milliseconds and at least 1: 10 seconds gives 10000, and 0 gives 1.
        // The floor also keeps out -1, which GDBus reads as its default timeout. No reply type is
        // named, so callers check the type themselves.
        g_dbus_connection_call(
            connection, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(),
            arguments.get(), nullptr, G_DBUS_CALL_FLAGS_NONE,
            int(std::max(1.0, timeoutSeconds * 1000)), pending->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* held = static_cast<std::shared_ptr<PendingCall>*>(data);
                GError* failure = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
                // The finish call hands over a full reference. owned() adopts it, where keep()
                // would add a second and leak one.
                if (reply) (*held)->answer(owned(reply), "");
                else (*held)->answer(nullptr, errorText(failure));
                delete held;
            },
            new std::shared_ptr<PendingCall>(pending));
    });
}

std::shared_ptr<Subscription> subscribe(const std::string& interface, const std::string& path,
                                        std::function<void(const Message&)> heard,
                                        std::function<void(const std::string& error)> ready) {
    return subscribe(Bus::session, "", interface, path, std::move(heard), std::move(ready));
}

// An empty sender, interface or path matches any. Failure shows only through `ready`, as a handle
// is returned in either case.
std::shared_ptr<Subscription> subscribe(Bus bus, const std::string& sender, const std::string& interface,
                                        const std::string& path, std::function<void(const Message&)> heard,
                                        std::function<void(const std::string& error)> ready) {
    auto subscription = std::make_shared<Subscription>();
    // The job captures this state and not the subscription: otherwise it could hold the last
    // reference and run the destructor on the bus thread.
    auto raw = subscription->onBus_;
    const Subscription::Heard handed = subscription->heard(std::move(heard));
    auto poster = handed.poster;
    // The bus thread fills what the handle holds there; a drop's job runs after this one.
    BusThread::shared().post([=] {
        std::string error;
        GDBusConnection* connection = BusThread::shared().connection(error, bus);
        if (connection) {
            if (bus == Bus::session) BusThread::shared().noteUniqueName(connection);
            // A reference of its own, because connection() may replace the held one while this
            // subscription still stands.
            raw->connection = G_DBUS_CONNECTION(g_object_ref(connection));
            // The member is left open, so handlers receive every signal of the interface and path
            // and pick by name. The match request travels on the same connection as later calls,
            // so the bus handles it before a call made from `ready`.
            raw->signal = g_dbus_connection_signal_subscribe(
                connection, sender.empty() ? nullptr : sender.c_str(), interface.empty() ? nullptr : interface.c_str(), nullptr,
                path.empty() ? nullptr : path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar* sender, const gchar* objectPath, const gchar* iface,
                   const gchar* member, GVariant* body, gpointer data) {
                    auto* h = static_cast<Subscription::Heard*>(data);
                    Message m;
                    m.kind = Message::Kind::signal;
                    m.sender = sender ? sender : "";
                    m.path = objectPath ? objectPath : "";
                    m.interface = iface ? iface : "";
                    m.member = member ? member : "";
                    deliver(h->poster, h->handler, std::move(m), body);
                },
                new Subscription::Heard(handed), [](gpointer data) { delete static_cast<Subscription::Heard*>(data); });
        }
        // `ready` is not tied to alive_: it is posted even if the handle was dropped meanwhile, so
        // it must guard what it uses, as LoginSession does with a weak pointer.
        poster.post([ready, error] {
            if (ready) ready(error);
        });
    });
    return subscription;
}

// Watches the session bus. `ready` gets an empty text once the bus accepts the monitor, else the
// reason.
std::shared_ptr<Subscription> monitor(const std::vector<std::string>& rules,
                                      std::function<void(const Message&)> heard,
                                      std::function<void(const std::string& error)> ready) {
    auto subscription = std::make_shared<Subscription>();
    auto raw = subscription->onBus_;
    const Subscription::Heard handed = subscription->heard(std::move(heard));
    auto poster = handed.poster;
    BusThread::shared().post([=] {
        std::string error;
        // A monitor receives only: it needs a connection of its own.
        GDBusConnection* connection = BusThread::connect(busAddress(), error);
        if (!connection) {
            poster.post([ready, error] {
                if (ready) ready(error);
            });
            return;
        }
        // Takes over the reference connect() returned; the drop job closes and releases it.
        raw->connection = connection;
        raw->filter = g_dbus_connection_add_filter(
            connection,
            [](GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) -> GDBusMessage* {
                auto* h = static_cast<Subscription::Heard*>(data);
                // Outgoing messages pass untouched, or the BecomeMonitor request below would not
                // get out.
                if (!incoming) return message;
                // This comes before the test below, so the handler also hears what is addressed to
                // the monitor itself. The body gets its own reference here, since the message may
                // be released a few lines on.
                deliver(h->poster, h->handler, messageOf(message), g_dbus_message_get_body(message));
                // Only what is addressed to this connection (the answer to BecomeMonitor) goes on to
                // GDBus: a call watched for others must not be answered, as a monitor may not send.
                const char* to = g_dbus_message_get_destination(message);
                const char* self = g_dbus_connection_get_unique_name(connection);
                if (to && self && std::string(to) == self &&
                    g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
                    return message;
                // A filter owns the message it is given: dropping it means releasing it and
                // returning null.
                g_object_unref(message);
                return nullptr;
            },
            new Subscription::Heard(handed), [](gpointer data) { delete static_cast<Subscription::Heard*>(data); });
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
        // With no rules the array is empty, which the bus takes as a match for everything.
        for (const auto& rule : rules) g_variant_builder_add(&builder, "s", rule.c_str());
        g_dbus_connection_call(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
            "BecomeMonitor", g_variant_new("(asu)", &builder, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<std::function<void(std::string)>*>(data);
                GError* failure = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
                // The reply carries nothing of use; below, the pointer is only tested for null and
                // not read.
                if (reply) g_variant_unref(reply);
                (*answer)(reply ? std::string() : errorText(failure));
                delete answer;
            },
            new std::function<void(std::string)>([poster, ready](std::string why) {
                poster.post([ready, why] {
                    if (ready) ready(why);
                });
            }));
    });
    return subscription;
}

// Empty until a call or subscription has reached the session bus; a monitor's connection does not
// count.
std::string uniqueName() { return BusThread::shared().uniqueName(); }

}  // namespace SessionBus
}  // namespace vorn
