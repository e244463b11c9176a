// Review notes on the current tab: the tray's count and the command line's list, send and clear.
// A send removes only the notes it sent.
#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/shell/Log.h"

namespace vorn {

void LinkTile::refreshTray() {
    size_t n = 0;
    if (auto* tab = currentTab())
        if (auto it = reviews.find(pillKey(*tab)); it != reviews.end()) n = it->second.size();
    const bool wasHidden = reviewTray->isHidden();
    reviewTray->count = int(n);
    reviewTray->setHidden(n == 0);
    reviewTray->setNeedsDisplay();
    if (wasHidden != reviewTray->isHidden()) {
        layoutHail();
        layoutStream(!live->isHidden());
    }
}

void LinkTile::sendReview() {
    auto* tab = currentTab();
    if (!tab) return;
    const std::string key = pillKey(*tab);
    auto it = reviews.find(key);
    if (it == reviews.end() || it->second.empty()) return;
    const auto notes = it->second;
    std::weak_ptr<LinkTile> weak = weak_from_this();
    sendHail(Review::message(notes, "Ovan"), std::nullopt, [weak, key, notes](bool ok) {
        auto t = weak.lock();
        if (!t || !ok) return;
        auto found = t->reviews.find(key);
        if (found != t->reviews.end()) {
            auto& list = found->second;
            for (const auto& sent : notes)
                if (auto pos = std::find(list.begin(), list.end(), sent); pos != list.end()) list.erase(pos);
            if (list.empty()) t->reviews.erase(found);
        }
        t->refreshTray();
        Log::info("review: sent " + std::to_string(notes.size()) + " note" + (notes.size() == 1 ? "" : "s"));
    });
}

CommandResult LinkTile::reviewCLI(const std::string& sub) {
    auto* tab = currentTab();
    if (!tab) return CommandResult::refusal(ReplyCode::failed, "no tab");
    const std::string key = pillKey(*tab);
    auto it = reviews.find(key);
    const size_t count = it == reviews.end() ? 0 : it->second.size();
    if (sub == "list") {
        nlohmann::json notes = nlohmann::json::array();
        if (count)
            for (const auto& n : it->second) notes.push_back({{"path", n.path}, {"note", n.note}});
        return CommandResult::success(
            {{"tab", tab->name}, {"notes", notes}, {"message", count ? Review::message(it->second, "Ovan") : ""}});
    }
    if (sub == "send") {
        if (!count) return CommandResult::refusal(ReplyCode::failed, "no notes");
        sendReview();
        return CommandResult::success({{"sent", count}});
    }
    if (sub == "clear") {
        if (count) reviews.erase(it);
        refreshTray();
        return CommandResult::success({{"cleared", count}});
    }
    return CommandResult::refusal(ReplyCode::usage, "usage: vorn term review [list|send|clear]");
}

}  // namespace vorn
