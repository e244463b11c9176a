// The comms card, pulled out from the console's comms pad: the agents blocked on an answer, then
// the filed notification banners grouped by application, with open, clear, drop and clear-all.
// A clear or a drop rebuilds the card in place.
#include "Vorn/cards/CommsCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"

namespace vorn {

namespace {
using K = CardTint::Kind;
}

// Opening reads both lists once, so the card is a snapshot and the pills' tags are positions in
// it. With the comms card already open the call only closes it, which is why commsClearApp and
// commsDrop close first and then call this to rebuild.
void CommsCard::toggle(const Rect& near) {
    if (cards_.showing() == "comms") {
        cards_.close();
        return;
    }
    cards_.close();
    const InfoCards::CommsGroups groups = cards_.comms ? cards_.comms() : InfoCards::CommsGroups();
    const std::vector<std::string> agents = cards_.blocked ? cards_.blocked() : std::vector<std::string>();
    std::vector<size_t> sizes;
    size_t banners = 0;
    for (const auto& [app, items] : groups) {
        sizes.push_back(items.size());
        banners += items.size();
    }
    // The height comes from the group sizes and the agent count alone, while the rows below step
    // down from H - 68 by 24 each, so the two must agree on which rows exist. One agent and one
    // group of six take 192: the heading, the agent, the app row, four items and the "+2 more"
    // line.
    const auto shape = CardRules::commsShape(sizes, agents.size());
    const double W = 420, H = shape.height;
    auto view = cards_.card(W, H, shape.title);
    // Filled in group order, so tag w of an Open or Clear pill finds its app here.
    commsApps.clear();
    for (const auto& [app, items] : groups) commsApps.push_back(app);
    commsIDs.clear();
    Log::info("comms: card \u2014 " + std::to_string(agents.size()) + " agent(s) waiting, " + std::to_string(banners) +
              " notification(s)");
    double y = H - 68;
    if (!agents.empty()) {
        view->addSubview(InfoCards::label("AGENTS WAITING ON YOU", Theme::display(12), CardTint::of(K::amber), CGRect(14, y + 2, 392, 16)));
        y -= 24;
        for (size_t j = 0; j < agents.size(); ++j) {
            auto pill = cards_.pillButton("\u25b8 " + agents[j], CardTint::of(K::amber), CGRect(24, y, 382, 20),
                                   [](InfoCards& c, Control& sender) { c.commsCard.blockedOpen(sender.tag); });
            pill->tag = int(j);
            view->addSubview(pill);
            y -= 24;
        }
    }
    if (groups.empty() && agents.empty()) {
        view->addSubview(InfoCards::label("NOTHING WAITING \u2014 ROUTE APPS FROM THE VORN MENU", Theme::display(12), CardTint::of(K::text, 0.5),
                               CGRect(14, y + 2, 392, 16)));
        y -= 24;
    }
    for (size_t w = 0; w < groups.size(); ++w) {
        const auto& [app, items] = groups[w];
        auto open = cards_.pillButton(app + " \u00b7 " + std::to_string(items.size()), CardTint::accentAt(w % 2 ? 1 : 0), CGRect(14, y, 316, 20),
                               [](InfoCards& c, Control& sender) { c.commsCard.commsOpen(sender.tag); });
        open->tag = int(w);
        view->addSubview(open);
        auto clear = cards_.pillButton("Clear", CardTint::accentAt(3), CGRect(336, y, 70, 20),
                                [](InfoCards& c, Control& sender) { c.commsCard.commsClearApp(sender.tag); });
        clear->tag = int(w);
        view->addSubview(clear);
        y -= 24;
        // At most four items of a group get a row, and only those get an entry in commsIDs.
        for (size_t i = 0; i < items.size() && i < 4; ++i) {
            const auto& item = items[i];
            view->addSubview(InfoCards::label(item.body.empty() ? item.title : item.title + " \u2014 " + item.body, InfoCards::mono(11), CardTint::of(K::text),
                                   CGRect(24, y + 2, 352, 16)));
            auto drop = cards_.pillButton("\u00d7", CardTint::of(K::text, 0.18), CGRect(380, y, 26, 20),
                                   [](InfoCards& c, Control& sender) { c.commsCard.commsDrop(sender.tag); });
            // The tag is taken before the push, so it equals the index its ID is about to get. The
            // numbering runs on across groups: after a group of six has used tags 0 to 3, the next
            // group's first drop pill is 4.
            drop->tag = int(commsIDs.size());
            commsIDs.push_back(item.id);
            view->addSubview(drop);
            y -= 24;
        }
        if (items.size() >= 5) {
            view->addSubview(InfoCards::label("+" + std::to_string(items.size() - 4) + " more", InfoCards::mono(11), CardTint::of(K::text, 0.5),
                                   CGRect(24, y + 2, 382, 16)));
            y -= 24;
        }
    }
    // Placed from the card's bottom edge rather than by y, so it takes no part in the row
    // stepping.
    if (banners > 0) {
        auto all = cards_.pillButton("Clear all", CardTint::accentAt(3), CGRect(276, 12, 130, 26), [](InfoCards& c, Control&) { c.commsCard.commsClearAll(); });
        all->identifier = "comms.clearAll";
        view->addSubview(all);
    }
    // The kind given here has to stay the same string that toggle, commsClearApp and commsDrop
    // compare with showing().
    cards_.pullOut(view, "comms", near);
}

void CommsCard::blockedOpen(int tag) {
    cards_.close();
    if (cards_.onBlockedOpen) cards_.onBlockedOpen(tag);
}

// The name is copied because closing and the callbacks may lead to commsApps being refilled.
// Opening an app also clears its notifications, and does so before the app is brought up.
void CommsCard::commsOpen(int tag) {
    if (tag < 0 || size_t(tag) >= commsApps.size()) return;
    const std::string app = commsApps[size_t(tag)];
    cards_.close();
    if (cards_.onCommsClear) cards_.onCommsClear(app);
    if (cards_.onCommsOpen) cards_.onCommsOpen(app);
}

void CommsCard::commsClearApp(int tag) {
    if (tag < 0 || size_t(tag) >= commsApps.size()) return;
    if (cards_.onCommsClear) cards_.onCommsClear(commsApps[size_t(tag)]);
    // The callback may have closed or replaced the card; then nothing is reopened. Otherwise the
    // anchor is read ahead of the close, and toggle finds no open card and builds a fresh one with
    // new tags at the same place.
    if (cards_.showing() != "comms") return;
    const Rect anchor = cards_.lastAnchor();
    cards_.close();
    toggle(anchor);
}

// Works like commsClearApp, but for one notification, found through the numbering that runs across
// the groups.
void CommsCard::commsDrop(int tag) {
    if (tag < 0 || size_t(tag) >= commsIDs.size()) return;
    if (cards_.onCommsRemove) cards_.onCommsRemove(commsIDs[size_t(tag)]);
    if (cards_.showing() != "comms") return;
    const Rect anchor = cards_.lastAnchor();
    cards_.close();
    toggle(anchor);
}

// An empty optional stands for all apps. The card stays closed afterwards, unlike after a single
// clear or drop.
void CommsCard::commsClearAll() {
    cards_.close();
    if (cards_.onCommsClear) cards_.onCommsClear(std::nullopt);
}

}  // namespace vorn
