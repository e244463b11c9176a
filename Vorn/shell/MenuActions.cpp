// The status menu's actions: tile switches, prompts, looks and motion, comms routes, snap, the
// spectrum with its permission offer, and the keep-alive agent.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/system/LaunchAgentService.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/StackView.h"
#include "Platform/ui/TextField.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/shell/AgentSupportFlow.h"
#include "Vorn/shell/UpdateFlow.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "VornCore/desk/TileProfileName.h"
#include "VornCore/shell/PanelAddress.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The pointer form of any_cast gives null instead of throwing, so an item with no payload, or one
// that is not exactly a std::string, yields none and the handlers return early.
std::optional<std::string> representedText(const MenuItem& item) {
    if (const auto* text = std::any_cast<std::string>(&item.representedObject)) return *text;
    return std::nullopt;
}

void setState(MenuItem& item, bool on) { item.state = on ? ControlState::on : ControlState::off; }

}  // namespace

void AppDelegate::checkUpdatesAction() { updates->check(true); }

void AppDelegate::agentSupportAction() { agentSupport->action(); }

// The menu is rebuilt even without a window manager; the three toggles below follow the same
// pattern.
void AppDelegate::toggleBridgeAction() {
    if (wm) wm->toggleBridge();
    rebuildMenu();
}

void AppDelegate::toggleMultiTermAction() {
    if (wm) wm->toggleLink();
    rebuildMenu();
}

void AppDelegate::toggleCloudflareAction() {
    if (wm) wm->toggleCloudflare();
    rebuildMenu();
}

void AppDelegate::toggleTolloAction() {
    if (wm) wm->toggleTollo();
    rebuildMenu();
}

void AppDelegate::askAction() {
    if (wm) wm->presentAsk();
}

// A missing setting counts as off, so the first press turns it on. The new value is stored before
// refreshWake runs, then read back, so the check mark and the console text show what is stored.
void AppDelegate::toggleWake(MenuItem& sender) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool("voice.wake", !defaults.boolFor("voice.wake", false));
    if (services_.refreshWake) services_.refreshWake();
    bool on = defaults.boolFor("voice.wake", false);
    setState(sender, on);
    if (wm) wm->flashConsoles(on ? "WAKE WORD \u00b7 \u201cCOMPUTER\u201d \u00b7 LISTENING" : "WAKE WORD \u00b7 OFF");
}

void AppDelegate::feedbackAction() {
    if (!wm) return;
    auto display = targetDisplay();
    if (!display) return;
    auto cog = wm->cogRect(*display);
    if (!cog) return;
    // The cog rectangle is measured from the top left, the feedback card from the bottom left.
    // With a primary height of 1080, a cog at y 10 and 20 high ends at 30, so its flipped y is
    // 1080 - 30 = 1050.
    Rect near{cog->x, wm->primaryHeight() - cog->maxY(), cog->w, cog->h};
    wm->toggleFeedback(near);
}

void AppDelegate::saveProfilePrompt() {
    if (services_.activate) services_.activate();
    Alert alert;
    alert.messageText = "Save tile profile";
    alert.informativeText = "The current arrangement \u2014 every display and workspace \u2014 saved under this name.";
    auto field = std::make_shared<TextField>(CGRect(0, 0, 220, 24));
    field->placeholderString = "BRIDGE";
    alert.accessoryView = field;
    alert.addButton("Save");
    alert.addButton("Cancel");
    alert.window().makeFirstResponder(field.get());
    // The modal call returns once a button is pressed; only Save goes on, and the field is read
    // after that.
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    // A refused name comes back as an error text, which a second alert shows as a sentence: "name
    // is taken" would become "Name is taken.". Nothing is saved and the prompt does not reopen.
    auto checked = TileProfileName::checked(field->stringValue());
    if (!checked) {
        Alert refused;
        refused.messageText = "Tile profile not saved";
        std::string why = checked.error();
        // The cast matters because toupper is undefined for a negative char, which a byte outside
        // ASCII can be.
        why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
        refused.informativeText = why + ".";
        refused.addButton("OK");
        refused.runModal();
        return;
    }
    // Names are upper-cased after the check, so "bridge" and "Bridge" are both saved as "BRIDGE".
    std::string name = UnicodeText::upper(*checked);
    if (name.empty()) return;
    if (wm) wm->saveTileProfile(name);
    rebuildMenu();
}

void AppDelegate::profileAction(MenuItem& sender) {
    auto name = representedText(sender);
    if (name && wm) wm->recallTileProfile(*name);
}

void AppDelegate::deleteProfileAction(MenuItem& sender) {
    auto name = representedText(sender);
    if (!name) return;
    if (wm) wm->deleteTileProfile(*name);
    rebuildMenu();
}

void AppDelegate::panelToggleAction(MenuItem& sender) {
    auto name = representedText(sender);
    if (!name) return;
    // The name must still be in the catalog, so an item left from before a panel was removed does
    // nothing.
    auto it = std::find_if(webPanelCatalog.begin(), webPanelCatalog.end(), [&](const auto& e) { return e.name == *name; });
    if (it == webPanelCatalog.end()) return;
    if (wm) wm->toggleWebPanel(it->name);
    rebuildMenu();
}

void AppDelegate::toggleMessagesPrivacy() {
    if (wm) {
        // No value means there is no setting to flip, so a closed tile is left alone.
        if (auto privacy = wm->messagesPrivacy()) wm->setMessagesPrivacy(!*privacy);
    }
    rebuildMenu();
}

// Asks for a name and an address and lets PanelAddress::read sort the input: empty input ends
// quietly, a bad address is logged, and an accepted one goes on to the duplicate check. Nothing is
// stored before that check has passed.
void AppDelegate::addPanelPrompt() {
    if (services_.activate) services_.activate();
    Alert alert;
    alert.messageText = "Add web panel";
    alert.informativeText =
        "A chromeless site tile with its own persistent login, tiled like any window. Retained in vorn.toml \u2014 remove "
        "it from the same menu.";
    auto stack = std::make_shared<StackView>(CGRect(0, 0, 260, 58), StackOrientation::vertical);
    stack->spacing = 8;
    auto nameField = std::make_shared<TextField>(CGRect(0, 0, 260, 24));
    nameField->placeholderString = "NAME (e.g. GMAIL)";
    auto urlField = std::make_shared<TextField>(CGRect(0, 0, 260, 24));
    urlField->placeholderString = "https://\u2026";
    stack->addArrangedSubview(nameField);
    stack->addArrangedSubview(urlField);
    alert.accessoryView = stack;
    alert.addButton("Add & Open");
    alert.addButton("Cancel");
    alert.window().makeFirstResponder(nameField.get());
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    auto outcome = PanelAddress::read(nameField->stringValue(), urlField->stringValue());
    if (std::holds_alternative<PanelAddress::Empty>(outcome)) return;
    if (auto* bad = std::get_if<PanelAddress::Bad>(&outcome)) {
        Log::warn("panel: bad url " + bad->address);
        return;
    }
    const auto& accepted = std::get<PanelAddress::Accepted>(outcome);
    // The name is compared, as PanelAddress returned it, with both the running catalog and the
    // effective configuration, since a panel may be listed in just one of them.
    bool taken = std::any_of(webPanelCatalog.begin(), webPanelCatalog.end(), [&](const auto& e) { return e.name == accepted.name; });
    for (const auto& p : config().effective().panels) taken = taken || p.name == accepted.name;
    if (taken) {
        Log::warn("panel " + accepted.name + " already exists");
        return;
    }
    // The configuration keeps the panel for later runs, while the catalog entry makes it known to
    // this one. Both are in place before the panel is toggled and the menu rebuilt.
    config().appendPanel(accepted.name, accepted.url);
    webPanelCatalog.push_back({accepted.name, accepted.url, false, false, false});
    if (wm) wm->toggleWebPanel(accepted.name);
    rebuildMenu();
}

void AppDelegate::removePanelAction(MenuItem& sender) {
    if (auto name = representedText(sender)) removePanel(*name);
}

// Removes a panel from the desk, the configuration and the catalog, in that order. Built-in names
// are refused before anything changes, and a name missing from the catalog is still removed from
// the configuration.
void AppDelegate::removePanel(const std::string& name) {
    if (WebPanelCatalog::isBuiltInName(name)) {
        Log::warn("panel " + name + " is built in \u2014 not removable");
        return;
    }
    bool known = std::any_of(webPanelCatalog.begin(), webPanelCatalog.end(), [&](const auto& e) { return e.name == name; });
    // Toggling would open a closed panel, so it is called only when the panel is open.
    if (known && wm && wm->openWebPanels().count(name)) wm->toggleWebPanel(name);
    config().removePanel(name);
    std::erase_if(webPanelCatalog, [&](const auto& e) { return e.name == name; });
    rebuildMenu();
}

void AppDelegate::toggleSnap(MenuItem& sender) {
    bool on = !UserDefaults::standard().boolFor("snap.windows", false);
    std::weak_ptr<MenuItem> item = sender.shared_from_this();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto setSnap = services_.setSnap;
    // The service call runs in the background on a copy of the function, so it does not need the
    // delegate. The wanted state is fixed before the work starts and is used again by the
    // completion.
    background_->async(std::function<bool()>([setSnap, on] {
                           if (setSnap) setSnap(on);
                           return on;
                       }),
                       std::function<void(bool)>([weak, item, on](bool) {
                           // The delegate or the menu item may be gone when the work ends. Without
                           // the delegate nothing is shown; without the item only the check mark
                           // is skipped.
                           auto self = weak.lock();
                           if (!self) return;
                           if (auto i = item.lock()) setState(*i, on);
                           if (self->wm)
                               self->wm->flashConsoles(on ? "SNAP WINDOWS \u00b7 ON \u00b7 RELAUNCH APPS FOR THEIR PART"
                                                          : "SNAP WINDOWS \u00b7 OFF \u00b7 RESTORED");
                       }));
}

// The raw name is turned into a level first, so an unknown one never reaches the configuration.
// The setting is stored for later and also applied at once through PerfStill.
void AppDelegate::setMotion(MenuItem& sender) {
    auto name = representedText(sender);
    auto level = name ? fromRaw<MotionLevel>(*name) : std::nullopt;
    if (!level) return;
    // The value is passed as configuration text, so a string needs its own quotes.
    config().set("perf", "motion", "\"" + *name + "\"");
    PerfStill::setLevel(*level);
    if (Menu* menu = sender.menu())
        for (const auto& item : menu->items()) {
            // The items of this menu act as one group: the item with the chosen name is switched
            // on and the others off, including those without a text payload.
            auto text = representedText(*item);
            setState(*item, text && *text == *name);
        }
    rebuildMenu();
    if (wm) wm->flashConsoles("MOTION \u00b7 " + UnicodeText::upper(*name));
}

void AppDelegate::openSetup() {
    if (wm) wm->toggleSetup();
}

void AppDelegate::toggleComms() {
    if (!wm) return;
    CommsWatcher* comms = wm->comms();
    if (!comms) return;
    comms->setEnabled(!comms->enabled());
    // enabled() is asked again after the change, so the text reports the state the watcher holds.
    wm->flashConsoles(comms->enabled() ? "COMMS \u00b7 ON \u2014 ROUTE APPS FROM THE VORN MENU" : "COMMS \u00b7 OFF");
}

void AppDelegate::commsRouteAction(MenuItem& sender) {
    // The payload is a pair, the app first and the route's raw value second; setRoute takes them
    // the other way round. Another type, size or route name is ignored.
    const auto* pair = std::any_cast<std::vector<std::string>>(&sender.representedObject);
    if (!pair || pair->size() != 2) return;
    auto route = commsRouteFromRaw((*pair)[1]);
    if (!route || !wm || !wm->comms()) return;
    wm->comms()->setRoute(*route, (*pair)[0]);
}

void AppDelegate::lookAction(MenuItem& sender) {
    auto text = representedText(sender);
    if (!text) return;
    // The payload is "look|palette" or just "look". "a|b" gives look "a" and palette "b"; without
    // a bar, find returns npos, so the first substr takes the whole text and the palette stays
    // empty.
    auto bar = text->find('|');
    std::string lookName = text->substr(0, bar);
    std::string paletteName = bar == std::string::npos ? "" : text->substr(bar + 1);
    auto look = fromRaw<ThemeLook>(lookName);
    if (!look) return;
    std::optional<Palette> palette = paletteName.empty() ? std::nullopt : Palette::find(paletteName);
    // An empty palette name is passed on as no palette, and without a window manager the look is
    // applied with no host.
    ThemeLooks::apply(*look, wm ? wm->lookHost() : nullptr, palette);
    rebuildMenu();
}

// The old state is read once and the later steps derive from it, so the configuration, the running
// flag, the service and the menu item agree on the new one.
void AppDelegate::toggleSpectrum(MenuItem& sender) {
    bool was = ConsoleWindow::spectrumOn;
    config().set("audio", "spectrum", was ? "false" : "true");
    ConsoleWindow::spectrumOn = !was;
    if (services_.applySpectrum) services_.applySpectrum(!was);
    setState(sender, !was);
    if (wm) {
        wm->refreshAllLists();
        wm->flashConsoles(was ? "AUDIO SPECTRUM \u00b7 OFF" : "AUDIO SPECTRUM \u00b7 ON");
    }
    if (!was)
        afterDelay(1.5, [](AppDelegate& self) {
            std::string state = self.services_.spectrumState ? self.services_.spectrumState() : "";
            if (state.rfind("refused", 0) == 0) self.offerScreenRecording();
        });
}

// Explains the missing permission and adds the service's own state text when there is one.
// Settings open only on the first button and only if the openURL service is set.
void AppDelegate::offerScreenRecording() {
    if (services_.activate) services_.activate();
    Alert alert;
    alert.messageText = "Vorn cannot hear the audio";
    alert.informativeText =
        "The spectrum reads what this Mac is playing, which macOS puts behind Screen & System Audio Recording. Turn "
        "Vorn on there, then quit and reopen Vorn.\n\n" +
        (services_.spectrumState ? services_.spectrumState() : std::string());
    alert.addButton("Open Settings");
    alert.addButton("Later");
    if (alert.runModal() == ModalResponseValue::alertFirstButtonReturn && services_.openURL)
        services_.openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

// The agent's present status, not the check mark, decides between registering and unregistering.
// The mark changes only in the success callback, so a failure is logged and leaves it as it was.
void AppDelegate::toggleKeepAlive(MenuItem& sender) {
    auto agent = services_.keepAlive;
    if (!agent) return;
    // Held weakly because the answer may arrive after the menu has been rebuilt and this item
    // dropped.
    std::weak_ptr<MenuItem> item = sender.shared_from_this();
    if (agent->status() == LaunchAgentService::Status::enabled) {
        agent->unregisterService([item](Result<void, std::string> r) {
            if (!r) {
                Log::warn("keep-alive agent: " + r.error());
                return;
            }
            if (auto i = item.lock()) setState(*i, false);
            Log::info("keep-alive agent unregistered");
        });
        return;
    }
    agent->registerService([item](Result<LaunchAgentService::Status, std::string> r) {
        if (!r) {
            Log::warn("keep-alive agent: " + r.error());
            return;
        }
        if (auto i = item.lock()) setState(*i, true);
        Log::info("keep-alive agent registered (" + std::to_string(static_cast<int>(*r)) + ")");
    });
}

}  // namespace vorn
