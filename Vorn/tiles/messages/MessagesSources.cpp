/*
 * Turns the provider's health report and conversation list into switcher tabs, and filters
 * conversations by the picked tab. refresh() merges newly healthy sources into a stored set,
 * rebuilds the tabs from it and checks the pick against them; pick(), segment() and shown() then
 * work on those tabs. The pick lives both in memory and in the user defaults, and the two may
 * differ for a while.
 */
#include "Vorn/tiles/messages/MessagesSources.h"

#include <algorithm>
#include <set>

#include "Platform/files/UserDefaults.h"
#include "VornCore/messages/MessagesDisplay.h"

namespace vorn {

namespace {

constexpr char kConnected[] = "messages.sources.connected";
constexpr char kPicked[] = "messages.source";

}  // namespace

MessagesSources::MessagesSources() {
    if (auto stored = UserDefaults::standard().string(kPicked)) picked_ = *stored;
}

void MessagesSources::refresh(const std::optional<MessagesProvider::Health>& health, const std::vector<Thread>& threads) {
    auto& defaults = UserDefaults::standard();
    std::set<std::string> connected;
    if (auto stored = defaults.stringArray(kConnected)) connected.insert(stored->begin(), stored->end());
    bool grew = false;
    if (health)
        for (const auto& s : health->sources)
            if (s.healthy) grew |= connected.insert(s.id).second;
    // Written only when a source was new to the set, so an ordinary refresh does not touch the
    // defaults.
    if (grew) defaults.setStringArray(kConnected, {connected.begin(), connected.end()});
    tabs_ = MessagesProvider::switcherSources(health, threads, connected);
    // With no tabs there is nothing to check the pick against, so it is kept; shown() lets
    // everything through meanwhile.
    if (tabs_.empty()) return;
    if (picked_ && std::none_of(tabs_.begin(), tabs_.end(), [&](const auto& s) { return s.id == *picked_; }))
        picked_.reset();  // the stored pick stays for the next start
}

void MessagesSources::pick(int segment) {
    auto& defaults = UserDefaults::standard();
    // Segment 2 picks tabs_[1]. Segment 0 and numbers outside the tabs clear the pick, the stored
    // one included.
    if (segment >= 1 && segment <= static_cast<int>(tabs_.size())) {
        picked_ = tabs_[static_cast<size_t>(segment - 1)].id;
        defaults.setString(kPicked, *picked_);
    } else {
        picked_.reset();
        defaults.remove(kPicked);
    }
}

std::vector<MessagesProvider::Thread> MessagesSources::shown(const std::vector<Thread>& threads) const {
    if (!picked_ || tabs_.empty()) return threads;
    std::vector<Thread> out;
    // While a source is picked, a conversation that names no source is left out.
    for (const auto& t : threads)
        if (t.source && *t.source == *picked_) out.push_back(t);
    return out;
}

int MessagesSources::segment() const {
    if (picked_)
        for (size_t i = 0; i < tabs_.size(); ++i)
            if (tabs_[i].id == *picked_) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace vorn
