// The update check flow: the quiet check after start-up, the interactive check from the menu, the
// offer, the install and every failure's alert.
#include "Vorn/shell/UpdateFlow.h"

#include "Platform/ui/Alert.h"
#include "Vorn/base/Log.h"
#include "VornCore/shell/PanelAddress.h"
#include "VornCore/shell/SemVer.h"

namespace vorn {

namespace {

// The host of a site address ("https://updates.example.com/" -> "updates.example.com").
std::string hostOf(const std::string& site) {
    size_t start = site.find("://");
    // An address without a scheme is read from its first character.
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = site.find_first_of("/?#", start);
    std::string host = site.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Runs after the path is cut off, so an "@" further along the address can't be taken for the
    // end of the user part.
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    return host;
}

}  // namespace

void UpdateFlow::check(bool interactive) {
    if (!services.updater) return;
    // The updater answers later, so its callback holds the flow weakly: an answer that comes after
    // the flow is gone is dropped, and a pending check doesn't keep the flow alive.
    std::weak_ptr<UpdateFlow> weak = weak_from_this();
    services.updater->check([weak, interactive](Result<UpdateChecker::Feed, std::string> result) {
        auto self = weak.lock();
        if (!self) return;
        std::string current = self->services.updater->current();
        // Must come before the result is dereferenced, since a failed check holds no feed.
        if (!result) {
            if (interactive) {
                Alert alert;
                alert.messageText = "Update check failed";
                alert.informativeText = result.error();
                alert.runModal();
            } else {
                Log::warn("update check: " + result.error());
            }
            return;
        }
        const UpdateChecker::Feed& feed = *result;
        if (SemVer::newer(feed.version, current)) {
            // Set before the hook runs, so a menu rebuilt from it can already read the version,
            // and before the alert, so "Later" still leaves the version known.
            self->available = feed.version;
            if (self->hooks.menuChanged) self->hooks.menuChanged();
            if (interactive) {
                Alert alert;
                alert.messageText = "Vorn " + feed.version + " is available";
                alert.informativeText =
                    "You have " + current +
                    ". Vorn can install it for you: the download is checked against the feed's SHA-256, verified as "
                    "signed by this developer and notarized, and only then swapped in. Settings carry over. If this Mac "
                    "was running a development-signed build, macOS will ask for Accessibility again \u2014 same team, "
                    "different certificate.";
                alert.addButton("Install & Relaunch");
                alert.addButton("Later");
                alert.addButton("Open Download Page");
                ModalResponse answer = alert.runModal();
                // Answers go by the order the buttons were added: first installs, third opens the
                // page. "Later" is second and needs no branch. Reordering the addButton calls
                // means changing these tests too.
                if (answer == ModalResponseValue::alertFirstButtonReturn) self->perform(feed);
                else if (answer == ModalResponseValue::alertThirdButtonReturn && self->services.openURL)
                    self->services.openURL(self->services.updateSite);
            } else {
                if (self->hooks.flash) self->hooks.flash("VORN " + feed.version + " AVAILABLE");
                Log::info("update available: " + feed.version + " (running " + current + ")");
            }
            return;
        }
        // Reached only when the feed's version isn't newer; a quiet check then ends without a
        // word.
        if (interactive) {
            Alert alert;
            alert.messageText = "Vorn " + current + " is current";
            alert.informativeText = "No newer version on " + hostOf(self->services.updateSite) + ".";
            alert.runModal();
        }
    });
}

void UpdateFlow::perform(const UpdateChecker::Feed& feed) {
    // Overlapping offers (two interactive checks answered "Install") must not start two swaps.
    if (installing_) {
        Log::warn("update: an install is already running \u2014 " + feed.version + " not started");
        return;
    }
    if (!services.installer) return;
    // Taken before the address check and the download, so every failure from here on has to go
    // through failed(), which releases it. A successful swap leaves it set, and this process then
    // refuses further installs.
    installing_ = true;
    if (hooks.flash) hooks.flash("DOWNLOADING " + feed.version);
    if (!PanelAddress::isWebAddress(feed.url)) {
        failed("Download failed \u2014 bad url");
        return;
    }
    std::weak_ptr<UpdateFlow> weak = weak_from_this();
    auto installer = services.installer;
    // Copied because the feed belongs to the caller's check result, while the callbacks below run
    // later.
    std::string version = feed.version;
    installer->download(feed, [weak, installer, version](Result<std::string, std::string> zip) {
        auto self = weak.lock();
        if (!self) return;
        if (!zip) {
            self->failed(zip.error());
            return;
        }
        std::string archive = *zip;
        // The queued verification captures just the installer and the archive, so it never touches
        // the flow off the main thread; the second function takes its answer.
        self->background.async(std::function<Result<std::string, std::string>()>([installer, archive] {
                                   return installer->verify(archive);
                               }),
                               std::function<void(Result<std::string, std::string>)>(
                                   [weak, installer, version](Result<std::string, std::string> app) {
                                       // Locked afresh, as the flow may have gone during
                                       // verification; nothing is swapped in then.
                                       auto self = weak.lock();
                                       if (!self) return;
                                       if (!app) {
                                           self->failed(app.error());
                                           return;
                                       }
                                       if (self->hooks.flash) self->hooks.flash("INSTALLING " + version);
                                       auto swapped = installer->installAndRelaunch(*app);
                                       if (!swapped) self->failed(swapped.error());
                                   }));
    });
}

void UpdateFlow::failed(const std::string& description) {
    // Released before the modal alert, which blocks until answered, so the flow doesn't count as
    // installing while the message is up.
    installing_ = false;
    Log::warn("update: " + description);
    if (services.activate) services.activate();
    Alert alert;
    alert.messageText = "Update not installed";
    alert.informativeText = description;
    alert.addButton("Open Download Page");
    alert.addButton("Close");
    if (alert.runModal() == ModalResponseValue::alertFirstButtonReturn && services.openURL)
        services.openURL(services.updateSite);
}

}  // namespace vorn
