// Terminal tabs read by their screens: the live row while the agent works, the prompts pinned below
// the transcript (PERMIT, PICK, SCREEN, SORLET), their pills' keys, the permission mode and the exit
// menu while background work runs. One screen read per tab at a time; a picker answer re-reads the
// screen first and types only into the picker it showed.
#include "Vorn/agenttile/ScreenPrompts.h"

#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agents/SorletGate.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/agents/SorletGateRules.h"
#include "VornCore/agents/TerminalLinkScripts.h"
#include "VornCore/agenttile/PinnedPrompts.h"
#include "VornCore/agenttile/ScreenMask.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Refusals and holder tabs answer through `done` before this returns; only the terminal read
// answers later. Callers must cope with both.
void ScreenPrompts::readScreen(std::optional<std::string> key, std::function<void(std::optional<std::string>)> done) {
    TileSession* tab = key ? tile_.tabByKey(*key) : tile_.currentTab();
    if (!tab || tab->lane || tab->remote || tab->host.kind == AgentHost::Kind::other) return done(std::nullopt);
    if (tab->host.kind == AgentHost::Kind::holder)
        return done(tile_.onScreenHolder ? tile_.onScreenHolder(tab->host.text) : std::nullopt);
    const std::string k = tile_.pillKey(*tab);
    if (reading_.count(k)) return done(std::nullopt);
    // The key is marked before the read starts and released before `done` runs, so `done` may
    // itself start another read of the same tab.
    reading_.insert(k);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    TerminalLink::screen(tab->host, [weak, k, done](std::string text) {
        if (auto t = weak.lock()) t->screenPrompts().reading_.erase(k);
        // This runs even when the tile has gone, so a callback must lock its own weak pointer
        // before touching the tile.
        done(text);
    });
}

void ScreenPrompts::updateLive(const TileSession& tab) {
    const std::string key = tile_.pillKey(tab);
    if (tab.state != "working") {
        // Forgetting the start makes the next working spell count from zero.
        workingSince_.erase(key);
        spinnerWord_.reset();
        return tile_.setLive(std::nullopt);
    }
    const double now = RunLoop::main().now();
    if (!workingSince_.count(key)) workingSince_[key] = now;
    // The screen is read on every second tick only. The row below is built at once from the word
    // of the last finished read, so the word can lag behind the screen.
    if (tile_.tick % 2 == 0 && !tab.lane) {
        std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
        readScreen(key, [weak](std::optional<std::string> text) {
            if (auto t = weak.lock()) t->screenPrompts().spinnerWord_ = text ? SessionControls::spinner(*text) : std::nullopt;
        });
    }
    const auto status = PinnedPrompts::liveStatus(spinnerWord_, PinnedPrompts::toolLabel(tile_.stream->items));
    tile_.setLive(std::make_pair(status, PinnedPrompts::elapsed(static_cast<long long>(now - workingSince_[key]))));
}

// Never waits for the tool: it returns the stored answer, even a stale one, and false until a
// first answer exists. With an answer stored at second 100, a call at 105 starts a new run and
// still returns the old answer.
bool ScreenPrompts::sorletArmed(const std::vector<std::string>& names) {
    // The keychain tool's status runs off the main thread; the prompt uses the last answer.
    const std::string key = SorletGateRules::cacheKey(names);
    const double now = RunLoop::main().now();
    auto known = sorletStatus.find(key);
    const bool fresh = known != sorletStatus.end() && now - known->second.second < 5;
    if (!fresh && !sorletAsking_.count(key)) {
        // Allows one run per name list at a time; the posted result lifts the mark whether the
        // answer was yes or no.
        sorletAsking_.insert(key);
        std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
        auto poster = RunLoop::main().poster();
        Background::run("vorn.link.sorlet", [weak, poster, key, names] {
            // Only exit status 0 counts as armed.
            const bool yes = SorletGate::run(SorletGateRules::statusArguments(names), false, SorletGate::kStatusTimeout).status == 0;
            // The maps are changed on the main run loop only, so the worker posts its answer there
            // instead of storing it itself.
            poster.post([weak, key, yes] {
                if (auto t = weak.lock()) {
                    t->screenPrompts().sorletAsking_.erase(key);
                    t->screenPrompts().sorletStatus[key] = {yes, RunLoop::main().now()};
                }
            });
        });
    }
    return known != sorletStatus.end() && known->second.first;
}

// Picks the prompt by precedence: an undismissed sorlet refusal first, then whatever the screen
// shows, else none. It runs on every refresh, so prompts are compared before being set again.
void ScreenPrompts::updatePrompt(const TileSession& tab) {
    StreamView& stream = *tile_.stream;
    const std::string key = tile_.pillKey(tab);
    if (!tab.lane && !tab.remote && tab.state != "exited")
        if (auto r = sorletRefusal.find(key); r != sorletRefusal.end())
            if (!sorletDismissed.count(PinnedPrompts::sorletKey(tab.pid, r->second.names))) {
                // The keychain tool is asked only for a refusal of the notArmed kind; for others
                // the short circuit skips it.
                const bool armed = r->second.kind == SorletRefusal::Kind::notArmed && sorletArmed(r->second.names);
                if (auto item = PinnedPrompts::sorlet(r->second, tab.name, armed)) {
                    if (stream.prompt() != item) {
                        stream.setPrompt(item);
                        stream.scrollToEnd(*tile_.scroll, true);
                    }
                    // Returns for an unchanged prompt too, so that no screen prompt replaces the
                    // refusal.
                    return;
                }
            }
    // The screen branch below returns before the general clearing at the end, so a SORLET prompt
    // no longer due is removed here.
    if (stream.prompt() && stream.prompt()->tag == "SORLET") stream.setPrompt(std::nullopt);
    // Holder tabs are read in any state, the others only while waiting.
    if (!tab.lane && !tab.remote && (tab.state == "waiting" || tab.host.kind == AgentHost::Kind::holder)) {
        std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
        readScreen(key, [weak, key](std::optional<std::string> text) {
            auto t = weak.lock();
            auto* cur = t ? t->currentTab() : nullptr;
            // The user may have switched tabs during the read; the text of another tab must not
            // set this one's prompt.
            if (!cur || t->pillKey(*cur) != key) return;
            // Takes the tab as it is now, since its state may have changed since the read began.
            const TileSession tab = *cur;
            ScreenPrompts& self = t->screenPrompts();
            if (!text) return self.showPicker(std::nullopt, tab, std::nullopt);
            // A permission request is tried before the picker parser and, when found, drops any
            // stored picker.
            if (tab.state == "waiting")
                if (auto permission = SessionControls::permission(*text)) {
                    self.picker.reset();
                    // Only the newest question in the transcript counts. While it is open it
                    // already asks the user, so no PERMIT prompt is pinned beside it.
                    auto ask = std::find_if(t->stream->items.rbegin(), t->stream->items.rend(),
                                            [](const AgentStream::Item& i) { return i.kind == AgentStream::Kind::ask; });
                    if (ask != t->stream->items.rend() && ask->open) return t->stream->setPrompt(std::nullopt);
                    const bool shown = t->stream->prompt().has_value();
                    t->stream->setPrompt(PinnedPrompts::permit(*permission, std::chrono::system_clock::now()));
                    // Scrolls only when a prompt newly appears and the reader is at the end, so
                    // that someone reading further up is not pulled down.
                    if (!shown && t->atBottom()) t->stream->scrollToEnd(*t->scroll, true);
                    return;
                }
            self.showPicker(ScreenPicker::parse(*text), tab, text);
        });
        return;
    }
    if (stream.prompt()) stream.setPrompt(std::nullopt);
    picker.reset();
}

// Pins the picker that was found, or else falls back to the raw screen, or else clears the
// screen's prompts. It also keeps the state that pickerAnswer works from.
void ScreenPrompts::showPicker(const std::optional<ScreenPicker::Picker>& found, const TileSession& tab,
                               const std::optional<std::string>& screen) {
    StreamView& stream = *tile_.stream;
    bool inTheWay = false;
    for (auto it = stream.items.rbegin(); it != stream.items.rend(); ++it)
        if (it->kind == AgentStream::Kind::ask) {
            // An open question in the transcript hides the picker, unless it is the one marked in
            // askStuckID.
            inTheWay = it->open && (!askStuckID || it->id != *askStuckID);
            break;
        }
    if (found && !inTheWay) {
        picker = found;
        pickerKey = tile_.pillKey(tab);
        auto pick = PinnedPrompts::pick(*found, tab.name);
        // pickerAnswer looks pills up in this list by index, so it is stored together with the
        // picker and its key, even when the pinned item turns out unchanged.
        pickerButtons = pick.buttons;
        if (stream.prompt() == pick.item) return;
        const bool shown = stream.prompt().has_value();
        if (!shown && tile_.atBottom()) stream.scrollToEnd(*tile_.scroll, true);
        stream.setPrompt(pick.item);
        return;
    }
    // With no picker stored, pickerAnswer ignores a late press on a pill.
    picker.reset();
    if (!found && !inTheWay && tab.state == "waiting" && screen && showUnread(*screen, tab)) return;
    // Clears only prompts with a screen tag; one of another kind stays.
    if (stream.prompt() && PinnedPrompts::isScreenTag(stream.prompt()->tag)) stream.setPrompt(std::nullopt);
}

// True means the raw screen is pinned, also when it already was. False, for a screen without
// lines, lets showPicker go on to clear the old prompt.
bool ScreenPrompts::showUnread(const std::string& screen, const TileSession& tab) {
    StreamView& stream = *tile_.stream;
    const auto lines = ScreenPicker::tail(screen, 10);
    if (lines.empty()) return false;
    const std::string key = tile_.pillKey(tab);
    const double now = RunLoop::main().now();
    auto logged = unreadLogged_.find(key);
    if (logged == unreadLogged_.end() || now - logged->second > 60) {
        unreadLogged_[key] = now;
        // Screens may hold tokens an agent printed: the side log keeps them masked.
        nlohmann::json record{{"at", ScreenMask::isoSeconds(std::chrono::system_clock::now())},
                              {"session", tab.name},
                              {"screen", ScreenMask::masked(screen)}};
        // The dump is a single line, as the file holds one record per line. Invalid UTF-8 is
        // replaced, because the library's default is to throw on it.
        Log::appendSidecar("unread-screens.jsonl", record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        Log::info("link: " + tab.name + " BLOCKED on a screen no parser reads \u2014 shown raw, kept in unread-screens.jsonl");
    }
    auto item = PinnedPrompts::unread(lines, tab.name);
    if (stream.prompt() == item) return true;
    const bool shown = stream.prompt().has_value();
    if (!shown && tile_.atBottom()) stream.scrollToEnd(*tile_.scroll, true);
    stream.setPrompt(item);
    return true;
}

// Answers in two steps: the prompt is taken down at once, then the screen is read again and the
// keys are sent from that callback. The picker and the button are copied first, since the members
// are reset before the read.
void ScreenPrompts::pickerAnswer(int index) {
    if (!picker || index < 0 || index >= int(pickerButtons.size()) || !tile_.validCurrent()) return;
    const auto shownPicker = *picker;
    const auto button = pickerButtons[size_t(index)];
    const std::string key = pickerKey.value_or(tile_.pillKey(*tile_.currentTab()));
    // Resetting before the read makes a second press return at the guard above, so one picker is
    // not answered twice.
    picker.reset();
    tile_.stream->setPrompt(std::nullopt);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // The picker may have moved or gone since it was shown: the keys go only into the same picker.
    readScreen(key, [weak, shownPicker, button, key](std::optional<std::string> text) {
        auto t = weak.lock();
        if (!t) return;
        auto* tab = t->tabByKey(key);
        if (!tab) return;
        auto now = text ? ScreenPicker::parse(*text) : std::nullopt;
        // The cursor must match as well as the title and options, because the keys are worked out
        // from the shown cursor: if it moved from option 0 to 1, the press is refused. A failed
        // read counts as a change too.
        if (!now || now->title != shownPicker.title || now->options != shownPicker.options || now->cursor != shownPicker.cursor) {
            t->flash("THE PICKER CHANGED \u00B7 CHOOSE AGAIN");
            return t->screenPrompts().showPicker(now, *tab, text);
        }
        const std::string name = tab->name;
        // A pill without an option number stands for Esc, byte 27.
        Bytes keys = button ? ScreenPicker::keys(shownPicker.cursor, *button) : Bytes{27};
        std::string label = button ? UnicodeText::upper(shownPicker.options[size_t(*button)].label) : "ESC";
        t->sendKeys(keys, key, [weak, name, label](bool ok) {
            if (auto t2 = weak.lock()) t2->flash(ok ? name + " \u00B7 " + label : "ANSWER FAILED");
        });
    });
}

// Pills 0 to 3 send keys to the tab; pill 4 reveals the tab by its pid and sends nothing.
void ScreenPrompts::screenAnswer(int index) {
    if (index < 0 || index > 4 || !tile_.validCurrent()) return;
    const TileSession& tab = *tile_.currentTab();
    if (index == 4) {
        if (tile_.onReveal) tile_.onReveal(tab.pid);
        return;
    }
    const std::string name = tab.name;
    const std::string label = PinnedPrompts::kScreenPills[size_t(index)];
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // The index is 0 to 3 here, and screenKeys must give keys for each of these, as its result is
    // used unchecked.
    tile_.sendKeys(*PinnedPrompts::screenKeys(index), tile_.pillKey(tab), [weak, name, label](bool ok) {
        if (auto t = weak.lock()) t->flash(ok ? name + " \u00B7 " + label : "KEY FAILED");
    });
}

void ScreenPrompts::readMode(std::function<void(std::optional<std::string>)> then) {
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    const auto* tab = tile_.currentTab();
    // Remembers which tab was asked about, so that the callback can tell whether it is still the
    // one shown.
    const std::string asked = tab ? tile_.pillKey(*tab) : std::string();
    readScreen(std::nullopt, [weak, then, asked](std::optional<std::string> text) {
        auto t = weak.lock();
        if (!t) return;
        std::optional<std::string> mode = text ? SessionControls::mode(*text) : std::nullopt;
        // A screen read for a tab the user has left since says nothing of the tab shown now.
        const auto* now = t->currentTab();
        const bool stillShown = now && t->pillKey(*now) == asked;
        // A screen without a readable mode leaves the chip as it was, and an unchanged mode skips
        // the rebuild.
        if (mode && stillShown && t->chips->liveMode != mode) {
            t->chips->liveMode = mode;
            t->chips->rebuildChips();
        }
        // The caller gets the mode even when the user has moved to another tab, but hears nothing
        // once the tile is gone.
        if (then) then(mode);
    });
}

// Looks once and does not retry: a read that gives none, or a screen without that menu, ends it
// with no key sent.
void ScreenPrompts::stopTasksIfAsked(const std::string& key) {
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    readScreen(key, [weak, key](std::optional<std::string> text) {
        auto t = weak.lock();
        if (!t || !text) return;
        auto keys = ScreenPicker::stopTasksKeys(*text);
        if (!keys) return;
        // The tab may have closed during the read; the log then shows pid 0.
        auto* tab = t->tabByKey(key);
        Log::info("end: background-work menu \u2192 Exit and stop tasks (pid " + std::to_string(tab ? tab->pid : 0) + ")");
        t->sendKeys(*keys, key, nullptr);
    });
}

bool ScreenPrompts::canPressKeys() {
    auto* tab = tile_.currentTab();
    if (!tab) return false;
    // Terminal's scripting types text, not keys; the others type any byte.
    return tab->lane || (tab->host.kind != AgentHost::Kind::other && tab->host.kind != AgentHost::Kind::terminal);
}

}  // namespace vorn
