#pragma once
// A small stand-in owner of a well-known name on a test's private session bus: it serves one object
// with the interfaces of `introspection`, records every call (member and arguments in GVariant's
// text form) and answers each with what `answer` returns (null: an empty reply). It runs GLib's main
// context on a thread of its own; `emit` sends a signal from the stub's connection. A stub may serve
// several objects, and their properties through `property`.
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

class BusStub {
public:
    struct Call {
        std::string sender;
        std::string member;
        std::string arguments;  // g_variant_print of the parameters
        std::string path;       // the object called
    };
    // Gets the call and its parameters; returns the reply tuple (floating is fine) or null for "()".
    using Answer = std::function<GVariant*(const Call&, GVariant* parameters)>;
    // The value of property `name` of the object at `path` (floating is fine), or null: none.
    using Property = std::function<GVariant*(const std::string& path, const std::string& name)>;
    struct Object {
        std::string path;
        std::string introspection;
    };

    BusStub(const std::string& address, std::string name, std::string path, const std::string& introspection,
            Answer answer = nullptr)
        : BusStub(address, std::move(name), {{std::move(path), introspection}}, std::move(answer)) {}
    BusStub(const std::string& address, std::string name, const std::vector<Object>& objects, Answer answer,
            Property property = nullptr)
        : name_(std::move(name)), answer_(std::move(answer)), property_(std::move(property)) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        for (const auto& object : objects)
            nodes_.push_back({object.path, g_dbus_node_info_new_for_xml(object.introspection.c_str(), nullptr)});
        thread_ = std::thread([this, address] { serve(address); });
        eventually([&] { return owned_.load() || failed_.load(); }, 10);
    }
    ~BusStub() {
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        for (auto& [path, node] : nodes_)
            if (node) g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    BusStub(const BusStub&) = delete;
    BusStub& operator=(const BusStub&) = delete;

    bool owned() const { return owned_; }
    // A silent stub takes calls and never answers them (until it ends).
    void setSilent(bool silent) { silent_ = silent; }
    // A refusing stub answers every call with the D-Bus error `name` (empty: answers again).
    void refuseWith(const std::string& name, const std::string& message) {
        std::lock_guard lock(mutex_);
        refusal_ = {name, message};
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Sends `member` of `interface` from `path` (the stub's connection), with `body` (floating).
    void emit(const std::string& path, const std::string& interface, const std::string& member, GVariant* body) {
        struct Signal {
            BusStub* stub;
            std::string path, interface, member;
            GVariant* body;
        };
        auto* signal = new Signal{this, path, interface, member, g_variant_ref_sink(body)};
        g_main_context_invoke(context_, [](gpointer data) -> gboolean {
            auto* s = static_cast<Signal*>(data);
            if (s->stub->connection_)
                g_dbus_connection_emit_signal(s->stub->connection_, nullptr, s->path.c_str(), s->interface.c_str(),
                                              s->member.c_str(), s->body, nullptr);
            g_variant_unref(s->body);
            delete s;
            return G_SOURCE_REMOVE;
        }, signal);
    }

private:
    void serve(const std::string& address) {
        g_main_context_push_thread_default(context_);
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        bool parsed = !nodes_.empty();
        for (auto& [path, node] : nodes_) parsed = parsed && node;
        if (!connection_ || !parsed) {
            failed_ = true;
        } else {
            static const GDBusInterfaceVTable table = {&BusStub::method, &BusStub::property, nullptr, {}};
            for (auto& [path, node] : nodes_)
                for (int i = 0; node->interfaces && node->interfaces[i]; ++i)
                    g_dbus_connection_register_object(connection_, path.c_str(), node->interfaces[i], &table, this,
                                                      nullptr, nullptr);
            g_bus_own_name_on_connection(connection_, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         [](GDBusConnection*, const gchar*, gpointer self) {
                                             static_cast<BusStub*>(self)->owned_ = true;
                                         },
                                         [](GDBusConnection*, const gchar*, gpointer self) {
                                             static_cast<BusStub*>(self)->failed_ = true;
                                         },
                                         this, nullptr);
            g_main_loop_run(loop_);
            for (auto* held : held_)
                g_dbus_method_invocation_return_dbus_error(held, "org.freedesktop.DBus.Error.Failed", "stub ended");
            held_.clear();
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
            connection_ = nullptr;
        }
        g_main_context_pop_thread_default(context_);
    }

    static GVariant* property(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                              GError** error, gpointer self) {
        auto* stub = static_cast<BusStub*>(self);
        GVariant* value = stub->property_ ? stub->property_(path, name) : nullptr;
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    static void method(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar* member,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* stub = static_cast<BusStub*>(self);
        gchar* printed = g_variant_print(parameters, FALSE);
        Call call{sender ? sender : "", member, printed, path ? path : ""};
        g_free(printed);
        {
            std::lock_guard lock(stub->mutex_);
            stub->calls_.push_back(call);
        }
        if (stub->silent_) {
            stub->held_.push_back(invocation);
            return;
        }
        std::pair<std::string, std::string> refusal;
        {
            std::lock_guard lock(stub->mutex_);
            refusal = stub->refusal_;
        }
        if (!refusal.first.empty()) {
            g_dbus_method_invocation_return_dbus_error(invocation, refusal.first.c_str(), refusal.second.c_str());
            return;
        }
        GVariant* reply = stub->answer_ ? stub->answer_(call, parameters) : nullptr;
        g_dbus_method_invocation_return_value(invocation, reply);
    }

    std::string name_;
    Answer answer_;
    Property property_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::vector<std::pair<std::string, GDBusNodeInfo*>> nodes_;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::atomic<bool> owned_{false}, failed_{false}, silent_{false};
    std::vector<GDBusMethodInvocation*> held_;  // stub thread only
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::pair<std::string, std::string> refusal_;
};

}  // namespace vorn::test
