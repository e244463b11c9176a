#pragma once
// A small stand-in owner of a well-known name on a test's private session bus: it serves one object
// with the interfaces of `introspection`, records every call (member and arguments in GVariant's
// text form) and answers each with what `answer` returns (null: an empty reply). It runs GLib's main
// context on a thread of its own; `emit` sends a signal from the stub's connection.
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
    };
    // Gets the call and its parameters; returns the reply tuple (floating is fine) or null for "()".
    using Answer = std::function<GVariant*(const Call&, GVariant* parameters)>;

    BusStub(const std::string& address, std::string name, std::string path, const std::string& introspection,
            Answer answer = nullptr)
        : name_(std::move(name)), path_(std::move(path)), answer_(std::move(answer)) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        node_ = g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr);
        thread_ = std::thread([this, address] { serve(address); });
        eventually([&] { return owned_.load() || failed_.load(); }, 10);
    }
    ~BusStub() {
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        if (node_) g_dbus_node_info_unref(node_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    BusStub(const BusStub&) = delete;
    BusStub& operator=(const BusStub&) = delete;

    bool owned() const { return owned_; }
    // A silent stub takes calls and never answers them (until it ends).
    void setSilent(bool silent) { silent_ = silent; }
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
        if (!connection_ || !node_) {
            failed_ = true;
        } else {
            static const GDBusInterfaceVTable table = {&BusStub::method, nullptr, nullptr, {}};
            for (int i = 0; node_->interfaces && node_->interfaces[i]; ++i)
                g_dbus_connection_register_object(connection_, path_.c_str(), node_->interfaces[i], &table, this,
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

    static void method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* stub = static_cast<BusStub*>(self);
        gchar* printed = g_variant_print(parameters, FALSE);
        Call call{sender ? sender : "", member, printed};
        g_free(printed);
        {
            std::lock_guard lock(stub->mutex_);
            stub->calls_.push_back(call);
        }
        if (stub->silent_) {
            stub->held_.push_back(invocation);
            return;
        }
        GVariant* reply = stub->answer_ ? stub->answer_(call, parameters) : nullptr;
        g_dbus_method_invocation_return_value(invocation, reply);
    }

    std::string name_, path_;
    Answer answer_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::atomic<bool> owned_{false}, failed_{false}, silent_{false};
    std::vector<GDBusMethodInvocation*> held_;  // stub thread only
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace vorn::test
