// The ideas drawer in the tile's side-drawer slot: the current tab's project, the drawer's refresh
// with the idea store's records, and its callbacks bound to the store.
#include "Vorn/agenttile/ThoughtsSlot.h"

#include <nlohmann/json.hpp>

#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// A refusal's reason, for the tile's flash.
std::string reason(const CommandResult& r) {
    // With exceptions off, text that is not JSON gives a discarded value, for which is_string is
    // false. A JSON string loses its quotes and anything else is shown raw, so "busy" with or
    // without quotes becomes BUSY.
    auto j = nlohmann::json::parse(r.data, nullptr, false);
    return UnicodeText::upper(j.is_string() ? j.get<std::string>() : r.data);
}

}  // namespace

std::optional<std::string> ThoughtsSlot::thoughtsRoot() {
    auto* tab = tile_.currentTab();
    if (!tab) return std::nullopt;
    // The tab's own folder wins, and the tile's record for its pid is asked only when the tab has
    // no folder set. A folder set to an empty string does not fall back to the record and ends as
    // no project.
    std::optional<std::string> folder = tab->cwd;
    if (!folder)
        if (auto rec = tile_.record(tab->pid); rec && !rec->cwd.empty()) folder = rec->cwd;
    if (!folder || folder->empty()) return std::nullopt;
    return Ideas::projectRoot(*folder);
}

void ThoughtsSlot::refreshThoughts(bool force) {
    if (!tile_.thoughts) return;
    const auto* tab = tile_.currentTab();
    const std::string target = tab ? tab->name : "\u2014";
    // The drawer is repainted here only when the name has changed, while the refresh below is
    // called either way.
    if (tile_.thoughtsDrawer->handTarget != target) {
        tile_.thoughtsDrawer->handTarget = target;
        tile_.thoughtsDrawer->paint();
    }
    // The callback captures the store itself and not the slot or the tile, so the drawer can ask
    // about a partner without going through either. A tab with no project passes an empty root on
    // to the drawer.
    tile_.thoughtsDrawer->refresh(thoughtsRoot(), tile_.thoughts->sidecar, tile_.thoughts->version,
                                  [store = tile_.thoughts](const std::string& id) { return store->partnerLive(id); }, force);
}

void ThoughtsSlot::zeraThoughts() {
    // The callbacks hold the tile weakly, so one that runs after the tile has gone does nothing,
    // and none of them keeps the tile alive. The tile must already be owned by a shared_ptr here,
    // or the weak pointer is empty and the callbacks never act.
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    auto& d = *tile_.thoughtsDrawer;
    d.onOpen = [weak](const std::string& path) {
        if (auto t = weak.lock(); t && t->onOpenFile) t->onOpenFile(path);
    };
    d.switcher->onClick = [weak] {
        if (auto t = weak.lock()) t->setDrawer("files");
    };
    d.onJot = [weak](const std::string& text) {
        auto t = weak.lock();
        if (!t) return;
        // The root is worked out at the moment of the click, so the thought goes to the project of
        // the tab shown then, not of the tab shown at binding.
        const auto root = t->ideas().thoughtsRoot();
        if (!t->thoughts || !root) return t->flash("THOUGHTS \u00B7 NO PROJECT ON THIS TAB");
        auto id = t->thoughts->jot(text, *root, std::nullopt);
        t->flash(id ? "THOUGHT #" + std::to_string(*id) + " KEPT" : "THOUGHT NOT SAVED \u00B7 " + id.error());
        t->ideas().refreshThoughts(true);
    };
    d.onRefine = [weak](int64_t id) {
        auto t = weak.lock();
        // The root is asked before the null check below, so the conditional has to guard against a
        // tile that is gone.
        const auto root = t ? t->ideas().thoughtsRoot() : std::nullopt;
        if (!t || !t->thoughts || !root) return;
        const auto r = t->thoughts->refine(id, *root);
        t->flash(r.ok ? "THOUGHT #" + std::to_string(id) + " \u00B7 DESIGN PARTNER" : "REFINE \u00B7 " + reason(r));
        t->ideas().refreshThoughts(true);
    };
    d.onHand = [weak](int64_t id, const std::string& how) {
        auto t = weak.lock();
        const auto root = t ? t->ideas().thoughtsRoot() : std::nullopt;
        auto* tab = t ? t->currentTab() : nullptr;
        if (!t || !t->thoughts || !root || !tab) return;
        // The name is copied before the hand-over, so the flash afterwards does not read through
        // the tab pointer.
        const std::string name = tab->name;
        const auto r = t->thoughts->hand(id, *root, how, tab->pid, name);
        t->flash(r.ok ? "THOUGHT #" + std::to_string(id) + " \u2192 " + name + " AT ITS TURN END" : "HAND \u00B7 " + reason(r));
        t->ideas().refreshThoughts(true);
    };
    d.onMark = [weak](int64_t id, Ideas::Status status) {
        auto t = weak.lock();
        const auto root = t ? t->ideas().thoughtsRoot() : std::nullopt;
        if (!t || !t->thoughts || !root) return;
        (void)t->thoughts->mark(id, status, *root);
        t->ideas().refreshThoughts(true);
    };
    // Bind once per close: a second call would overwrite the token, and close could then no longer
    // remove the first observer.
    themeObserver_ = NotificationCenter::defaultCenter().addObserver(Theme::paletteDidChange, [weak](const Notification&) {
        if (auto t = weak.lock()) t->thoughtsDrawer->retheme();
    });
}

void ThoughtsSlot::close() {
    // Zero stands for no observer, so closing twice, or before the callbacks are bound, removes
    // nothing.
    if (themeObserver_) NotificationCenter::defaultCenter().removeObserver(themeObserver_);
    themeObserver_ = 0;
}

}  // namespace vorn
