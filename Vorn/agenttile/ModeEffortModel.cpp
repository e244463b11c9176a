// The agent's permission mode, reasoning effort and model: an op over a lane, or by hand on a
// terminal agent (Shift+Tab presses counted from the mode on screen; "/effort" and "/model" typed,
// then the settings file's changed lines put back so the tool's stored default stays). Delayed steps
// act on the tab they were planned for and stop when it is gone. The chip row's model menu (models,
// the exact versions, efforts) and mode menu (the Shift+Tab cycle, offered only where the tile can
// press keys).
#include "Vorn/agenttile/ModeEffortModel.h"

#include "Vorn/agenttile/LinkTile.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agents/AgentSettingsFile.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/agenttile/ModePlan.h"
#include "VornCore/agenttile/ScreenMask.h"
#include "VornCore/text/UnicodeText.h"
#include "Platform/ui/Menu.h"

namespace vorn {

namespace {

// Reads the file afresh on each call, so one call before a typed command and one after it give two
// snapshots to compare; nullopt when the read gives nothing.
std::optional<std::string> settings() {
    auto text = AgentSettingsFile::read();
    return text ? std::optional(*text) : std::nullopt;
}

}  // namespace

// On a lane one op is sent and the chip changes at once, without waiting for an answer. On a
// terminal tab the work is a chain: read the mode on screen, plan the presses, send each on its
// own timer, then read the screen again to learn what mode it ended in.
void ModeEffortModel::setMode(const std::string& mode) {
    auto* tab = tile_.currentTab();
    if (!tab) return;
    if (tab->lane) {
        tab->lane->send(nlohmann::json{{"op", "set_mode"}, {"mode", mode}});
        if (tile_.chips->liveMode != mode) {
            tile_.chips->liveMode = mode;
            tile_.chips->rebuildChips();
        }
        return tile_.flash("MODE \u2192 " + SessionControls::label(mode));
    }
    // The later steps carry this key instead of the tab pointer, because the tab may close while
    // they wait; each step looks the tab up again before acting on it.
    const std::string key = tile_.pillKey(*tab);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    tile_.screenPrompts().readMode([weak, key, mode](std::optional<std::string> read) {
        auto t = weak.lock();
        if (!t || !t->tabByKey(key)) return;
        const auto plan = ModePlan::plan(read, mode);
        t->flash(plan.flash);
        // With no readable mode there is nothing to count presses from, so no key is sent. The
        // screen is read once more only for the log, and its text is masked before it gets there.
        if (plan.kind == ModePlan::Plan::Kind::unreadable) {
            t->screenPrompts().readScreen(key, [mode](std::optional<std::string> screen) {
                Log::warn(ModePlan::unreadableLog(mode, screen ? std::optional(ScreenMask::masked(*screen)) : std::nullopt));
            });
            return;
        }
        // Any other kind is finished by the flash above.
        if (plan.kind != ModePlan::Plan::Kind::press) return;
        // The presses are addressed to the key, so changing tabs meanwhile doesn't divert them. If
        // the tab closes between two presses, the remaining ones do nothing.
        for (double at : plan.pressAt)
            RunLoop::main().after(at, [weak, key] {
                auto t2 = weak.lock();
                if (t2 && t2->tabByKey(key)) t2->sendKeys(SessionControls::shiftTab, key, nullptr);
            });
        // Dereferencing the read mode relies on ModePlan giving a press plan only when a mode was
        // read.
        const std::string first = *read;
        const int presses = plan.presses;
        // The check's delay counts from the same moment as the press delays, not from the last
        // press, so it has to be the longest of them for the check to see the final mode.
        RunLoop::main().after(plan.checkAt, [weak, key, mode, first, presses] {
            auto t2 = weak.lock();
            if (!t2 || !t2->tabByKey(key)) return;
            t2->screenPrompts().readScreen(key, [weak, key, mode, first, presses](std::optional<std::string> screen) {
                auto t3 = weak.lock();
                if (!t3) return;
                std::optional<std::string> now = screen ? SessionControls::mode(*screen) : std::nullopt;
                // The chips show the mode of the tab read only while that tab is shown.
                const auto* shown = t3->currentTab();
                // A screen without a readable mode leaves the chip as it was, and an unchanged
                // mode skips the rebuild; the flash and the log below run in either case.
                if (now && shown && t3->pillKey(*shown) == key && t3->chips->liveMode != now) {
                    t3->chips->liveMode = now;
                    t3->chips->rebuildChips();
                }
                t3->flash(ModePlan::checkFlash(now, mode));
                Log::info(ModePlan::checkLog(first, mode, presses, now));
            });
        });
    });
}

// Types the command into a terminal tab, then compares the settings file from before and after and
// puts the stored effort back. Lane tabs are turned away with a flash.
void ModeEffortModel::setEffort(const std::string& level) {
    const auto& efforts = SessionControls::efforts;
    // The level becomes part of a typed command line, so a word that isn't in the list goes no
    // further.
    if (std::find(efforts.begin(), efforts.end(), level) == efforts.end()) return;
    auto* tab = tile_.currentTab();
    if (!tab) return;
    if (tab->lane) return tile_.flash("EFFORT \u00B7 NOT ON A STRUCTURED TAB");
    // This snapshot must be taken before the command is sent; taken later, it could already hold
    // the changed default and there would be nothing to restore.
    const auto before = settings();
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    tile_.sendHail("/effort " + level, tile_.current, [weak, before, level](bool ok) {
        if (!ok) return;
        // The wait starts once the send has succeeded and gives the tool time to write its
        // settings before they are read again.
        RunLoop::main().after(2.5, [weak, before, level] {
            const std::string label = level == "medium" ? "MED" : UnicodeText::upper(level);
            auto after = settings();
            // Without both snapshots no comparison is possible, so the file is left alone and only
            // the plain flash follows.
            if (before && after) {
                // No result means the two texts differ in more than effort lines. Writing the old
                // text back would then lose those other changes, so the file stays and the flash
                // says that the default changed.
                auto restored = SessionControls::restoreEffort(*before, *after);
                if (!restored) {
                    Log::warn("link: /effort " + level + " changed settings.json beyond effortLevel lines \u2014 left as is");
                    if (auto t = weak.lock()) t->flash("EFFORT \u2192 " + label + " \u00B7 DEFAULT CHANGED");
                    return;
                }
                // Equal texts mean there is nothing to put back, which saves a needless write.
                if (*restored != *after) {
                    (void)AgentSettingsFile::write(*restored);
                    Log::info("link: /effort " + level + " \u2014 settings.json effort defaults restored");
                }
            }
            // The tile is needed only for the flash; the file is restored even when the tile has
            // gone meanwhile.
            if (auto t = weak.lock()) t->flash("EFFORT \u2192 " + label);
        });
    });
}

// Works like setEffort, but remembers just the model line instead of the whole file, so other
// settings changed during the wait are kept when the line is put back.
void ModeEffortModel::setModel(const std::string& alias) {
    auto* tab = tile_.currentTab();
    if (!tab) return;
    const std::string upper = UnicodeText::upper(alias);
    if (tab->lane) {
        tab->lane->send(nlohmann::json{{"op", "set_model"}, {"model", alias}});
        return tile_.flash("MODEL \u2192 " + upper);
    }
    const auto text = settings();
    const std::optional<std::string> earlier = text ? SessionControls::modelLine(*text) : std::nullopt;
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    tile_.sendHail("/model " + alias, tile_.current, [weak, earlier, alias, upper](bool ok) {
        if (!ok) return;
        RunLoop::main().after(2.5, [weak, earlier, alias, upper] {
            auto now = settings();
            if (!now) return;
            auto line = SessionControls::modelLine(*now);
            auto t = weak.lock();
            // Both sides may be empty: a file with no model line before and none after counts as
            // unchanged and isn't written.
            if (line == earlier) {
                if (t) t->flash("MODEL \u2192 " + upper);
                return;
            }
            // The earlier line is put into the current text, not into an old copy. When that gives
            // no result the file is left as it is and the flash reports the changed default.
            if (auto restored = SessionControls::restoreModel(*now, earlier)) {
                (void)AgentSettingsFile::write(*restored);
                Log::info("link: /model " + alias + " \u2014 restored settings.json model line to " + earlier.value_or("(none)"));
                if (t) t->flash("MODEL \u2192 " + upper);
            } else {
                Log::warn("link: /model " + alias + " changed the default and the restore would not parse \u2014 left as is");
                if (t) t->flash("MODEL \u2192 " + upper + " \u00B7 DEFAULT CHANGED");
            }
        });
    });
}

// The handlers hold the tile weakly, since a menu can outlive it, and setModel and setEffort look
// up the current tab when called. A choice therefore acts on the tab shown at the click, not the
// one shown when the menu was built.
std::shared_ptr<Menu> ModeEffortModel::modelMenu() {
    auto menu = Menu::make();
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // Makes the headings and the closing note: entries with no handler that can't be chosen.
    auto disabled = [&](const std::string& title) {
        auto item = menu->addItem(title);
        item->isEnabled = false;
    };
    if (tile_.chips->lastMeta.version) {
        disabled("CLAUDE CODE " + *tile_.chips->lastMeta.version);
        menu->addItem(MenuItem::separator());
    }
    // Latches at the first alias that starts with "claude-", so the separator and heading appear
    // once. Aliases a, claude-b, claude-c give a, then the heading, then the other two. This needs
    // the short aliases to come first in the list, as one placed later would land under the
    // heading.
    bool exact = false;
    for (const auto& m : SessionControls::models) {
        const std::string alias(m.alias);
        if (!exact && UnicodeText::startsWith(alias, "claude-")) {
            exact = true;
            menu->addItem(MenuItem::separator());
            disabled("EXACT VERSION");
        }
        menu->addItem(std::string(m.label), [weak, alias](MenuItem&) {
            if (auto t = weak.lock()) t->controls().setModel(alias);
        });
    }
    menu->addItem(MenuItem::separator());
    disabled("EFFORT");
    for (const auto& level : SessionControls::efforts) {
        const std::string l(level);
        auto item = menu->addItem(l == "medium" ? "MEDIUM" : UnicodeText::upper(l), [weak, l](MenuItem&) {
            if (auto t = weak.lock()) t->controls().setEffort(l);
        });
        // The tick follows the effort in the last meta; when that matches no level, none is
        // ticked.
        if (tile_.chips->lastMeta.effort == l) item->state = ControlState::on;
    }
    menu->addItem(MenuItem::separator());
    disabled("Claude may also save this as your default \u2014 check /model");
    return menu;
}

// The current mode is marked in the title itself, and a choice goes through setMode, which checks
// for a tab again at the click.
std::shared_ptr<Menu> ModeEffortModel::modeMenu() {
    auto menu = Menu::make();
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    // Asked once while building, so an open menu doesn't follow later changes.
    const bool keys = tile_.screenPrompts().canPressKeys();
    for (const auto& mode : SessionControls::modes) {
        const std::string m(mode);
        auto item = menu->addItem(SessionControls::label(m) + (tile_.chips->liveMode == m ? "  \u2713" : ""), [weak, m](MenuItem&) {
            if (auto t = weak.lock()) t->controls().setMode(m);
        });
        // The modes stay listed when keys can't be pressed, so the current one can still be seen,
        // but none can be chosen; the note below then tells why.
        item->isEnabled = keys;
    }
    if (!keys) {
        menu->addItem(MenuItem::separator());
        menu->addItem("Terminal.app can't send Shift+Tab \u2014 switch in its tab")->isEnabled = false;
    }
    return menu;
}

}  // namespace vorn
