/*
 * Asks the user for files or folders and delivers one answer through a callback. Each request
 * subscribes to the portal's Response signal first, then calls OpenFile with a token that later
 * identifies its own signal. If the subscription or the call fails, the same request goes to
 * zenity, whose output is parsed into the same kind of answer. Both routes end in one shared
 * finish step that lets just the first answer through, so a late portal signal after a fallback is
 * dropped.
 */
#include "Platform/ui/FileChooser.h"

#include <gio/gio.h>

#include <atomic>
#include <memory>

#include "Platform/bus/SessionBus.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/URLOpener.h"

namespace vorn::FileChooser {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

// Gives an empty string when GLib cannot turn the URI into a local path, as with an http URI; the
// caller skips such entries. The GLib string is copied before it is freed, and g_free accepts
// null.
std::string pathOfURI(const std::string& uri) {
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    std::string text = path ? path : "";
    g_free(path);
    return text;
}

// zenity's chooser, where a person can see it; its answer is the chosen paths, one a line.
void zenity(const Request& request, std::string portalWhy, std::function<void(const Answer&)> done) {
    // Failures found before zenity starts are posted to the main loop, so the callback runs after
    // this function has returned and not inside the caller's own call. The posted lambda copies
    // the callback and the answer because these locals are gone by then.
    auto fail = [&](const std::string& why, const std::string& notice) {
        Answer answer;
        answer.why = "no file chooser: " + portalWhy + "; " + why;
        answer.notice = notice;
        SystemLog::info("file chooser: " + answer.why);
        RunLoop::main().post([done, answer] { done(answer); });
    };
    const std::string program = URLOpener::findProgram("zenity");
    if (program.empty())
        return fail("zenity is not installed",
                    "No file chooser: install a desktop portal (xdg-desktop-portal-gtk) or zenity");
    if (!URLOpener::canShow())
        return fail("no desktop session to show zenity on", "No file chooser: there is no desktop session to show one on");
    ProcessSpec spec;
    // The arguments go as a list, so spaces or quotes in the title need no escaping. The newline
    // separator is what the parser below splits on.
    spec.argv = {program, "--file-selection", "--title=" + request.title, "--separator=\n"};
    if (request.directories) spec.argv.push_back("--directory");
    if (request.multiple) spec.argv.push_back("--multiple");
    // The trailing slash makes zenity open inside the folder; without it the last path component
    // would be taken as a preselected name.
    if (request.folder) spec.argv.push_back("--filename=" + *request.folder + "/");
    ChildProcess::run(spec, [done](ProcessResult result) {
        Answer answer;
        answer.via = "zenity";
        if (!result.launched) {
            answer.why = "zenity could not be started: " + result.error;
            answer.notice = "The file chooser (zenity) could not be started: " + result.error;
        } else if (result.exitCode == 0) {
            std::string::size_type start = 0;
            const std::string& out = result.standardOutput;
            // Splits on newlines and skips empty pieces. "/a\n/b\n" gives "/a" from 0 to 2, "/b"
            // from 3 to 5, then start is 6, the size, and the loop ends. A last line without a
            // newline is kept too.
            while (start < out.size()) {
                auto end = out.find('\n', start);
                if (end == std::string::npos) end = out.size();
                if (end > start) answer.paths.push_back(out.substr(start, end - start));
                start = end + 1;
            }
        } else if (result.exitCode != 1) {
            answer.why = "zenity failed (status " + std::to_string(result.exitCode) + ")";
            answer.notice = "The file chooser (zenity) failed with status " + std::to_string(result.exitCode);
        }
        done(answer);
    });
}

// Builds the whole argument tuple of OpenFile: parent window, title and options. The result
// carries a floating reference, so it is meant to be handed straight to the call that consumes it.
GVariant* portalOptions(const Request& request, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    if (!request.acceptLabel.empty())
        g_variant_builder_add(&options, "{sv}", "accept_label", g_variant_new_string(request.acceptLabel.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(request.multiple));
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(request.directories));
    // The portal takes the folder as a byte string with its ending zero, since file names need not
    // be valid UTF-8.
    if (request.folder)
        g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(request.folder->c_str()));
    if (!request.choices.empty()) {
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("a(ss)"));
        // Each choice's id is its index as text, so the id that comes back can be read as an index
        // again: the third entry is sent as "2" and answered as "2".
        for (size_t i = 0; i < request.choices.size(); ++i)
            g_variant_builder_add(&items, "(ss)", std::to_string(i).c_str(), request.choices[i].c_str());
        GVariantBuilder choices;
        g_variant_builder_init(&choices, G_VARIANT_TYPE("a(ssa(ss)s)"));
        // Passing the address of a builder ends it and takes its contents, so items needs no end
        // call of its own; the same holds for options in the return below.
        g_variant_builder_add(&choices, "(ssa(ss)s)", "choice", "", &items, std::to_string(request.choice).c_str());
        g_variant_builder_add(&options, "{sv}", "choices", g_variant_builder_end(&choices));
    }
    return g_variant_new("(ssa{sv})", request.parentWindow.c_str(), request.title.c_str(), &options);
}

// What the portal's Response signal says: (u response, a{sv} results).
Answer portalAnswer(GVariant* body) {
    Answer answer;
    answer.via = "portal";
    // g_variant_get needs the exact type, so a missing or differently shaped body is turned into a
    // failure before anything is unpacked.
    if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(ua{sv})"))) {
        answer.why = "the portal answered in an unknown form";
        answer.notice = "The desktop portal's file chooser gave an answer Vorn cannot read";
        return answer;
    }
    guint32 response = 2;
    GVariant* results = nullptr;
    // The @ form hands over a reference to the dictionary, which is released at the end on every
    // path below.
    g_variant_get(body, "(u@a{sv})", &response, &results);
    // Response 0 means the user accepted and 1 that they cancelled. A cancel matches neither
    // branch and leaves paths, why and notice empty.
    if (response == 0) {
        if (GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize count = 0;
            const gchar** list = g_variant_get_strv(uris, &count);
            for (gsize i = 0; i < count; ++i)
                if (auto path = pathOfURI(list[i]); !path.empty()) answer.paths.push_back(path);
            // Only the array is freed: its strings belong to uris, which must therefore live until
            // the loop is done.
            g_free(list);
            g_variant_unref(uris);
        }
        if (GVariant* choices = g_variant_lookup_value(results, "choices", G_VARIANT_TYPE("a(ss)"))) {
            GVariantIter iter;
            const gchar* id = nullptr;
            const gchar* value = nullptr;
            g_variant_iter_init(&iter, choices);
            // The & forms borrow id and value from choices, so they are read before it is
            // released.
            while (g_variant_iter_next(&iter, "(&s&s)", &id, &value))
                if (std::string(id) == "choice") answer.choice = std::atoi(value);
            g_variant_unref(choices);
        }
    } else if (response != 1) {
        answer.why = "the portal's chooser failed";
        answer.notice = "The desktop portal's file chooser failed";
    }
    g_variant_unref(results);
    return answer;
}

}  // namespace

void choose(const Request& request, std::function<void(const Answer&)> done) {
    static std::atomic<unsigned> tokens{0};
    // The counter makes each token unique in this process: the first request gets "vorn1", the
    // next "vorn2".
    const std::string token = "vorn" + std::to_string(++tokens);
    // The request's Response is listened for before the request is made, so none is missed.
    struct Pending {
        std::shared_ptr<SessionBus::Subscription> response;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    auto finish = [pending, done](const Answer& answer) {
        // The flag is set before the callback runs, so done is called at most once even if both
        // the portal and zenity answer.
        if (pending->answered) return;
        pending->answered = true;
        pending->response.reset();
        done(answer);
    };
    pending->response = SessionBus::subscribe(
        "org.freedesktop.portal.Request", "",
        [token, finish](const SessionBus::Message& m) {
            // The portal ends the request's object path with the token. With the slash included,
            // "/vorn1" matches neither a path ending in "/vorn11" nor one ending in "/xvorn1".
            const std::string tail = "/" + token;
            if (m.member != "Response" || m.path.size() < tail.size() ||
                m.path.compare(m.path.size() - tail.size(), tail.size(), tail) != 0)
                return;
            finish(portalAnswer(m.body));
        },
        [request, token, pending, finish](const std::string& error) {
            if (!error.empty()) return zenity(request, error, finish);
            SessionBus::call(portalName, portalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
                             portalOptions(request, token), portalDeadline,
                             [request, finish](GVariant* reply, const std::string& why) {
                                 // A reply only says that the request was opened; the user's
                                 // answer comes later by the signal, so nothing is finished here.
                                 // A null reply, the deadline included, moves on to zenity.
                                 if (!reply) zenity(request, "no desktop portal (" + why + ")", finish);
                             });
        });
}

}  // namespace vorn::FileChooser
