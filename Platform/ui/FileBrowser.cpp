/*
 * Asks the file manager over the session bus to select a file and falls back to opening its folder
 * when no reply comes. Each request is entered in a shared record as pending, and the reply
 * callback later overwrites that entry and passes the outcome on. The record grows until reset is
 * called, which may happen while a request is still under way.
 */
#include "Platform/ui/FileBrowser.h"

#include <gio/gio.h>

#include "Platform/bus/SessionBus.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/URLOpener.h"

namespace vorn::FileBrowser {

namespace {

std::vector<Reveal>& record() {
    static std::vector<Reveal> reveals;
    return reveals;
}

// The file manager has this long to answer before the folder is opened instead.
constexpr double showItemsDeadline = 3.0;

std::string fileURI(const std::string& path) {
    // GLib returns null for a path that is not absolute; the fallback then joins the text without
    // escaping it. g_free accepts that null.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "file://" + path;
    g_free(uri);
    return text;
}

}  // namespace

void reveal(const std::string& path, std::function<void(const Reveal&)> done) {
    const size_t index = record().size();
    record().push_back({path, Shown::pending, "", ""});
    // The "^as" format reads a null-terminated array, hence the second slot. It copies the
    // strings, so uri need not outlive the call.
    const char* items[] = {nullptr, nullptr};
    const std::string uri = fileURI(path);
    items[0] = uri.c_str();
    SessionBus::call(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new("(^ass)", items, ""), showItemsDeadline,
        [index, path, done = std::move(done)](GVariant* reply, const std::string& error) {
            Reveal outcome{path, Shown::selected, "", ""};
            if (!reply) {
                // The freedesktop file manager interface is not always there; the folder is.
                const auto slash = path.rfind('/');
                // "/a/b.txt" gives "/a", while "/b.txt" and a name without a slash both give "/".
                const std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
                const auto opened = URLOpener::openWith({"xdg-open", folder});
                outcome.shown = opened == URLOpener::Outcome::started ? Shown::folderOpened : Shown::notShown;
                outcome.why = error;
                if (opened == URLOpener::Outcome::noDesktop)
                    outcome.notice = "Not shown: no file manager, and no desktop session to open the folder on";
                else if (opened == URLOpener::Outcome::notInstalled)
                    outcome.notice = "Not shown: no file manager, and xdg-open is not installed (xdg-utils)";
                else if (opened == URLOpener::Outcome::failed)
                    outcome.notice = "Not shown: no file manager, and the folder could not be opened";
                SystemLog::info("reveal: no file manager on the session bus (" + error + "), " +
                                (outcome.shown == Shown::folderOpened ? "opened its folder" : "its folder not opened"));
            }
            // A reset since the request may have emptied the record or let another reveal take
            // this index, so both the index and the path are checked before writing. done gets the
            // outcome either way.
            if (index < record().size() && record()[index].path == path) record()[index] = outcome;
            if (done) done(outcome);
        });
}

void revealOrTell(const std::string& path, std::function<void(const std::string& notice)> tell) {
    reveal(path, [tell = std::move(tell)](const Reveal& r) {
        // The notice stays empty when the file was selected or its folder opened, so tell is not
        // called then.
        if (!r.notice.empty() && tell) tell(r.notice);
    });
}

std::vector<std::string> revealed() {
    std::vector<std::string> paths;
    for (const auto& r : record()) paths.push_back(r.path);
    return paths;
}

std::vector<Reveal> reveals() { return record(); }

void reset() { record().clear(); }

}  // namespace vorn::FileBrowser
