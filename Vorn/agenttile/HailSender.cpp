// Sending to a tab: a prompt over its lane, into its holder's terminal or through an AppleScript to
// Terminal or iTerm2; an interrupt; Control-C; raw key bytes. Nothing is reported as sent that was
// not: a read-only or closed lane and a missing window-manager callback say so.
#include "Vorn/agenttile/HailSender.h"

#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/TerminalLinkScripts.h"
#include "VornCore/agenttile/HailWindows.h"
#include "VornCore/agenttile/SendRoute.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Delivers prompts, interrupts and raw keys to a tab by the route SendRoute picks from the tab's
// facts. A lane gets calls on its link, a holder goes through the tile's callbacks, and a scripted
// terminal answers later through TerminalLink. Each public action flashes its own outcome except
// sendKeys, which reports only through `done`. Control-C builds on sendKeys for tabs without a
// lane and keeps the time of the last press to recognise a second one. Callbacks that may outlive
// the tile hold it weakly.
std::optional<std::string> HailSender::readOnlyRefusal(const TileSession& tab) const {
    switch (SendRoute::hail(tile_.facts(tab))) {
        case SendRoute::Route::readOnly: return "READ-ONLY \u00B7 " + UnicodeText::upper(tab.name) + " \u00B7 NOT SENT";
        case SendRoute::Route::unconnected: return UnicodeText::upper(tab.name) + " \u00B7 LANE CLOSED \u00B7 NOT SENT";
        // None means only that the route is not one of these two refusals; a holder or script can
        // still fail later.
        default: return std::nullopt;
    }
}

void HailSender::sendHail(const std::string& text, std::optional<int> at, std::function<void(bool)> done) {
    const int index = at.value_or(tile_.current);
    if (index < 0 || index >= int(tile_.sessions.size())) return;
    TileSession& tab = tile_.sessions[size_t(index)];
    const TabFacts f = tile_.facts(tab);
    // Lets the paths below report without testing for an empty `done` each time.
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    switch (SendRoute::hail(f)) {
        case SendRoute::Route::readOnly:
        case SendRoute::Route::unconnected:
            // The dereference holds because readOnlyRefusal switches on the same route from the
            // same tab, and both of these cases return text there.
            tile_.flash(*readOnlyRefusal(tab));
            return finish(false);
        case SendRoute::Route::lane: {
            // A typed answer goes only to the lane and question it was asked for, while still pending.
            auto pending = tab.lane->stream.pending();
            // Lane id and request id must both match, and the request must still be pending.
            // Otherwise the text goes out as an ordinary prompt through say().
            if (typedAnswer && typedAnswer->laneId == tab.lane->id && pending && pending->requestId == typedAnswer->requestId) {
                // The id is copied first because the reset destroys the string it came from.
                // Resetting before answer() means the next prompt is not taken for a second
                // answer.
                const std::string request = typedAnswer->requestId;
                typedAnswer.reset();
                tab.lane->answer(request, text);
                tile_.flash("ANSWERED \u00B7 " + UnicodeText::upper(text));
            } else {
                if (typedAnswer && (!pending || pending->requestId != typedAnswer->requestId)) typedAnswer.reset();
                tab.lane->say(text);
                tile_.flash("SAID TO " + tab.name);
            }
            return finish(true);
        }
        case SendRoute::Route::holder: {
            // An empty callback short-circuits to false, so a tile without one reports NOT SENT
            // and `done` hears false.
            const bool sent = tile_.onHailHolder && tile_.onHailHolder(tab.host.text, text);
            tile_.flash(sent ? "HAILED " + tab.name : "HAIL " + tab.name + " \u00B7 NOT SENT");
            return finish(sent);
        }
        case SendRoute::Route::script:
        case SendRoute::Route::tellUser: {
            tile_.flash("HAILING " + tab.name + "\u2026");
            // Copied because the reply can come after this call has returned, when `tab` may no
            // longer refer to a live session.
            const std::string name = tab.name;
            const std::string label = TabRules::hostLabel(tab.host);
            std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
            // Anything but "ok" counts as failure and is shown as the reason. The log line and
            // `done` run even when the tile is gone; only the flash needs it.
            TerminalLink::send(text, tab.host, [weak, name, label, done](std::string result) {
                if (auto t = weak.lock())
                    t->flash(result == "ok" ? "HAILED " + name + " \u00B7 " + label : "HAIL FAILED \u00B7 " + result);
                Log::info("link: hail " + name + " via " + label + " \u2192 " + result);
                if (done) done(result == "ok");
            });
            return;
        }
    }
}

// Unlike sendHail, this types nothing into a scripted terminal: for those routes it only tells the
// user to press Esc there.
void HailSender::interrupt(const TileSession& tab) {
    const std::string name = UnicodeText::upper(tab.name);
    switch (SendRoute::interrupt(tile_.facts(tab))) {
        case SendRoute::Route::readOnly: tile_.flash("READ-ONLY \u00B7 CAN'T INTERRUPT " + name); return;
        case SendRoute::Route::unconnected: tile_.flash(name + " \u00B7 LANE CLOSED \u00B7 NOT INTERRUPTED"); return;
        case SendRoute::Route::lane:
            // Cleared before the request goes out, so an old refusal cannot be mistaken for the
            // reply to this one.
            tab.lane->lastRefusal.reset();
            tab.lane->send(nlohmann::json{{"op", "interrupt"}});
            tile_.flash("INTERRUPTED " + name);
            Log::info("link: interrupt \u2192 " + tab.name + " (lane)");
            return;
        case SendRoute::Route::tellUser:
        case SendRoute::Route::script: tile_.flash("PRESS ESC IN " + name + "'S OWN TERMINAL TO INTERRUPT IT"); return;
        case SendRoute::Route::holder: {
            // Byte 27 is the ASCII escape character, the same as pressing Esc in that terminal.
            const bool sent = tile_.onKeysHolder && tile_.onKeysHolder(tab.host.text, Bytes{27});
            tile_.flash(sent ? "INTERRUPTED " + name : "INTERRUPT " + name + " \u00B7 NOT SENT");
            if (sent) Log::info("link: interrupt \u2192 " + tab.name + " (Esc to holder)");
            return;
        }
    }
}

// The first press interrupts and a second one inside the window asks to end the agent. The window
// is checked before any routing, so the second press sends no further interrupt.
void HailSender::ctrlC() {
    auto* tab = tile_.currentTab();
    if (!tab) return;
    const Date now = std::chrono::system_clock::now();
    if (HailWindows::ctrlCEnds(lastCtrlC_, now)) {
        // Forgotten here, so a third press counts as a first one again.
        lastCtrlC_.reset();
        return tile_.ends().confirmEnd(tile_.current, false, true);
    }
    // Stored before the route is known, so a press on a read-only or closed tab also starts the
    // window.
    lastCtrlC_ = now;
    const std::string name = tab->name;
    switch (SendRoute::ctrlC(tile_.facts(*tab))) {
        case SendRoute::Route::readOnly: tile_.flash(name + " IS READ-ONLY HERE"); return;
        case SendRoute::Route::unconnected: tile_.flash(name + " \u00B7 LANE CLOSED \u00B7 NOT INTERRUPTED"); return;
        case SendRoute::Route::lane:
            tab->lane->send(nlohmann::json{{"op", "interrupt"}});
            tile_.flash("^C \u00B7 INTERRUPTED " + name + " \u00B7 ^C AGAIN TO END");
            return;
        default: {
            std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
            // No key is given, so sendKeys takes the current tab, the same one `tab` came from. A
            // route it cannot type into comes back as false and shows INTERRUPT FAILED.
            sendKeys(Bytes{27}, std::nullopt, [weak, name](bool ok) {
                if (auto t = weak.lock())
                    t->flash(ok ? "^C \u00B7 INTERRUPTED " + name + " \u00B7 ^C AGAIN TO END" : "^C \u00B7 INTERRUPT FAILED");
            });
        }
    }
}

// A given key that matches no tab fails and does not fall back to the current one. `done` is
// called before the return on the holder and failure paths, but with the script's result on the
// script path.
void HailSender::sendKeys(const Bytes& bytes, std::optional<std::string> key, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    TileSession* tab = key ? tile_.tabByKey(*key) : tile_.currentTab();
    if (!tab) return finish(false);
    switch (SendRoute::keys(tile_.facts(*tab))) {
        case SendRoute::Route::holder: return finish(tile_.onKeysHolder && tile_.onKeysHolder(tab->host.text, bytes));
        case SendRoute::Route::script:
            TerminalLink::keys(tab->host, bytes, [done](const std::string& result) {
                if (done) done(result == "ok");
            });
            return;
        default: return finish(false);
    }
}

}  // namespace vorn
