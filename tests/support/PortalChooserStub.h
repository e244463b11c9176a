#pragma once
// The desktop portal's file chooser as a stub owner of its name on a test's private bus: each
// OpenFile request is answered at once through its Request object's Response signal, with the
// response code and the paths set here (as uris) and the accessory choice '2'. What was asked is in
// `calls()`. Safe to change the answer between requests from the test's thread.
#include <mutex>
#include <string>
#include <vector>

#include "support/BusStub.h"

namespace vorn::test {

class PortalChooserStub {
public:
    explicit PortalChooserStub(const std::string& busAddress)
        : stub_(busAddress, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", interface,
                [this](const BusStub::Call& call, GVariant* parameters) { return open(call, parameters); }) {}

    bool owned() const { return stub_.owned(); }
    std::vector<BusStub::Call> calls() const { return stub_.calls(); }
    // The next answers: 0 chosen, 1 cancelled, 2 failed; and the paths chosen.
    void answer(uint32_t response, std::vector<std::string> paths) {
        std::lock_guard lock(mutex_);
        response_ = response;
        paths_ = std::move(paths);
    }

private:
    static constexpr const char* interface = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile">
    <arg type="s" name="parent_window" direction="in"/><arg type="s" name="title" direction="in"/>
    <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
  </method>
</interface></node>)";

    GVariant* open(const BusStub::Call& call, GVariant* parameters) {
        GVariant* options = g_variant_get_child_value(parameters, 2);
        const char* token = "";
        g_variant_lookup(options, "handle_token", "&s", &token);
        std::string sender = call.sender.substr(1);
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        g_variant_unref(options);
        uint32_t response;
        std::vector<std::string> uris;
        {
            std::lock_guard lock(mutex_);
            response = response_;
            for (const auto& path : paths_) uris.push_back("file://" + path);
        }
        std::vector<const char*> list;
        for (const auto& uri : uris) list.push_back(uri.c_str());
        list.push_back(nullptr);
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(list.data(), -1));
        g_variant_builder_add(&results, "{sv}", "choices", g_variant_new_parsed("[('choice', '2')]"));
        stub_.emit(handle, "org.freedesktop.portal.Request", "Response", g_variant_new("(ua{sv})", response, &results));
        return g_variant_new("(o)", handle.c_str());
    }

    mutable std::mutex mutex_;
    uint32_t response_ = 0;
    std::vector<std::string> paths_;
    BusStub stub_;
};

}  // namespace vorn::test
