// The tile's left column in motion: the rows of a search, picking a row, the source switcher and
// the tile's ⌘ shortcuts.
#include <algorithm>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr char kConnected[] = "messages.sources.connected";
constexpr char kPicked[] = "messages.source";

}  // namespace

void MessagesTile::rebuildResults() {
    results = ConversationRows::searchResults(query, threads, hits);
    list->reloadData();
    if (results) list->selectRow(results->empty() ? -1 : 0);
    else list->selectRow(shownRow());
}

void MessagesTile::pickRow(int row) {
    if (row < 0) return;
    if (!results) {
        const auto rows = shown();
        if (row < static_cast<int>(rows.size())) open(rows[static_cast<size_t>(row)].id);
        return;
    }
    if (row >= static_cast<int>(results->size())) return;
    const auto picked = (*results)[static_cast<size_t>(row)];
    if (picked.kind == ConversationRows::ListRow::Kind::thread) {
        if (picked.index < threads.size()) open(threads[picked.index].id);
        return;
    }
    if (!hits || picked.index >= hits->size()) return;
    const auto hit = (*hits)[picked.index];
    pendingReveal = hit.id;
    open(hit.thread);
}

void MessagesTile::refreshSwitcher() {
    auto& defaults = UserDefaults::standard();
    std::set<std::string> connected;
    if (auto stored = defaults.stringArray(kConnected)) connected.insert(stored->begin(), stored->end());
    bool grew = false;
    if (health)
        for (const auto& s : health->sources)
            if (s.healthy) grew |= connected.insert(s.id).second;
    if (grew) defaults.setStringArray(kConnected, {connected.begin(), connected.end()});

    tabs = MessagesProvider::switcherSources(health, threads, connected);
    const bool wasHidden = switcher->isHidden();
    if (tabs.empty()) {
        switcher->setHidden(true);
        if (!wasHidden) {
            const int selected = results ? list->selectedRow() : shownRow();
            list->reloadData();
            list->selectRow(selected);
            layoutViews();
        }
        return;
    }
    if (sourceFilter && std::none_of(tabs.begin(), tabs.end(), [&](const auto& s) { return s.id == *sourceFilter; }))
        sourceFilter.reset();  // the stored pick stays for the next start

    std::vector<bool> unreadFlags;
    for (const auto& t : threads) unreadFlags.push_back(unread(t));
    const auto segments = ConversationRows::switcherSegments(tabs, threads, unreadFlags);
    switcher->setSegmentCount(static_cast<int>(segments.size()));
    const Color ink = toColor(Theme::palette().text);
    for (size_t i = 0; i < segments.size(); ++i) {
        const int at = static_cast<int>(i);
        switcher->setLabel(at, segments[i].label);
        switcher->setToolTip(at, segments[i].toolTip);
        switcher->setWidth(at, 0);
        if (i == 0) {
            switcher->setImage(at, std::nullopt);
            continue;
        }
        // No source application can be looked up here, so every source shows the speech bubble.
        auto icon = SystemSymbols::image("bubble.left.fill", 12, ink);
        switcher->setImage(at, icon ? std::optional<Image>(std::move(*icon)) : std::nullopt);
    }
    int selected = 0;
    if (sourceFilter)
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].id == *sourceFilter) selected = static_cast<int>(i) + 1;
    switcher->setSelectedSegment(selected);
    if (wasHidden) {
        switcher->setHidden(false);
        layoutViews();
    }
}

void MessagesTile::pickSource() {
    const int s = switcher->selectedSegment();
    auto& defaults = UserDefaults::standard();
    if (s >= 1 && s <= static_cast<int>(tabs.size())) {
        sourceFilter = tabs[static_cast<size_t>(s - 1)].id;
        defaults.setString(kPicked, *sourceFilter);
    } else {
        sourceFilter.reset();
        defaults.remove(kPicked);
    }
    list->reloadData();
    if (!results) list->selectRow(shownRow());
    refreshInfo();
}

bool MessagesTile::handleKey(const Event& e) {
    Window* target = e.windowNumber ? Application::shared().windowWithNumber(e.windowNumber) : Application::shared().keyWindow();
    if (target != window.get()) return false;
    const uint64_t held = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask;
    if (!(held & NSEventModifierFlagCommand)) return false;
    const bool shift = held & NSEventModifierFlagShift;
    const std::string key = UnicodeText::lower(e.charactersIgnoringModifiers);
    if (shift && key == "a") {
        pickAttachments();
        return true;
    }
    if (shift && key == "p") {
        setPrivacy(!privacy);
        return true;
    }
    if (!shift && key.size() == 1 && key[0] >= '0' && key[0] <= '9' && !switcher->isHidden()) {
        const int n = key[0] - '0';
        if (n >= 1 && n <= switcher->segmentCount()) {
            switcher->setSelectedSegment(n - 1);
            pickSource();
            return true;
        }
    }
    if (!shift && (e.keyCode == KeyCode::upArrow || e.keyCode == KeyCode::downArrow)) {
        step(e.keyCode == KeyCode::upArrow ? -1 : 1);
        return true;
    }
    if (!shift && (key == "k" || key == "f") && searchVisible()) {
        search->selectText();
        return true;
    }
    // ⌘V in the reply field (Shift and Option may be held): attachments first, then the secret guard.
    if (key == "v" && window->firstResponder() == reply.get()) {
        pasteIntoReply(held & NSEventModifierFlagOption);
        return true;
    }
    return false;
}

}  // namespace vorn
