// The tile's input: searching through the provider and the rows of a search, picking a row, the
// source switcher, the tile's ⌘ shortcuts, and the attachments picked, pasted or dropped for the
// next reply (⌘⇧A, copied whole into the outbox, shown as removable chips above the reply field).
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/OpenPanel.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/Attachments.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}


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
    sources.refresh(health, threads);
    const auto& tabs = sources.tabs();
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
    switcher->setSelectedSegment(sources.segment());
    if (wasHidden) {
        switcher->setHidden(false);
        layoutViews();
    }
}

void MessagesTile::pickSource() {
    sources.pick(switcher->selectedSegment());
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

bool MessagesTile::searchFor(const std::string& text) {
    if (!searchVisible()) return false;
    search->setStringValue(text);
    query = trimBlanks(text);
    hits.reset();
    rebuildResults();
    if (!query.empty()) runSearch();
    return true;
}

void MessagesTile::controlTextDidChange(TextField& field) {
    if (&field != search.get()) return;
    query = trimBlanks(search->stringValue());
    if (searchTimer_) RunLoop::main().cancel(searchTimer_);
    searchTimer_ = 0;
    hits.reset();
    rebuildResults();
    if (query.empty()) return;
    auto me = weak();
    // One provider search 0.25 s after the last keystroke, not one per letter.
    searchTimer_ = RunLoop::main().after(0.25, [me] {
        auto t = me.lock();
        if (!t || t->closed) return;
        t->searchTimer_ = 0;
        t->runSearch();
    });
}

bool MessagesTile::doCommandBySelector(TextField& field, const std::string& selector) {
    if (&field != search.get()) return false;
    if (selector == "cancelOperation:") {
        search->setStringValue("");
        if (searchTimer_) RunLoop::main().cancel(searchTimer_);
        searchTimer_ = 0;
        query.clear();
        hits.reset();
        rebuildResults();
        return true;
    }
    const int rows = list->numberOfRows();
    if (selector == "insertNewline:") {
        if (results && !results->empty()) {
            if (list->selectedRow() < 0) list->selectRow(0);
            pickRow(list->selectedRow());
            window->makeFirstResponder(reply.get());
        }
        return true;
    }
    if (selector == "moveDown:" || selector == "moveUp:") {
        if (rows > 0) {
            const int from = list->selectedRow();
            const int to = from < 0 ? 0 : std::clamp(from + (selector == "moveDown:" ? 1 : -1), 0, rows - 1);
            list->selectRow(to);
            list->scrollRowToVisible(to);
        }
        return true;
    }
    return false;
}

void MessagesTile::runSearch() {
    auto me = weak();
    const std::string asked = query;
    feed->call(MessagesVerbs::search(asked), std::nullopt, MessagesVerbs::requestTimeout,
         [me, asked](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed || t->query != asked) return;
             auto found = status == 0 ? MessagesProvider::searchHits(output)
                                      : Result<std::vector<MessagesProvider::SearchHit>, MessagesProvider::DecodeError>(
                                            tl::unexpected(MessagesProvider::DecodeError::notJSON()));
             if (!found) return t->fail(status == 0 ? 1 : status, output, "search");
             t->hits = std::move(*found);
             t->rebuildResults();
             const size_t n = t->results ? t->results->size() : 0;
             t->note(n == 0 ? "NO MATCH" : std::to_string(n) + (n == 1 ? " RESULT" : " RESULTS"));
         });
}

bool MessagesTile::canSendMedia() const {
    const Thread* t = currentThread();
    return t && t->canReply && supports("send_media");
}

void MessagesTile::pickAttachments() {
    const Thread* t = currentThread();
    if (!t || !t->canReply) return;
    if (!supports("send_media")) return note("ATTACHMENTS CAN'T BE SENT YET \u2014 THE PROVIDER DOESN'T SUPPORT IT");
    auto panel = std::make_shared<OpenPanel>();
    panel->message = "Attach pictures or videos";
    panel->prompt = "Attach";
    panel->canChooseFiles = true;
    panel->canChooseDirectories = false;
    panel->allowsMultipleSelection = true;
    // The desktop's chooser answers later; the tile may have closed by then.
    std::weak_ptr<MessagesTile> weak = weak_from_this();
    panel->begin([weak, panel](OpenPanel& answered) {
        auto self = weak.lock();
        if (!self) return;
        if (answered.urls.empty() && !answered.problem.empty()) return self->note(UnicodeText::upper(answered.problem));
        if (answered.urls.empty()) return;
        for (const auto& path : answered.urls) self->stageFile(path);
        self->renderStaged();
    });
}

void MessagesTile::stageFile(const std::string& path) {
    if (auto problem = outbox.stageFile(path)) note(*problem);
}

void MessagesTile::unstage(std::size_t index) {
    if (outbox.unstage(index)) renderStaged();
}

void MessagesTile::renderStaged() { layoutViews(); }

std::vector<CGRect> MessagesTile::stagedChips() const {
    std::vector<CGRect> out;
    const auto& strip = card->frames.staged;
    double x = strip.x;
    const auto& staged = outbox.staged();
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const double w = std::ceil(TextLayout(AttributedString(Attachments::chipTitle(staged[i], i),
                                                               TextAttributes(Font::system(12), Color::black())))
                                       .size()
                                       .width) +
                         16;
        out.emplace_back(x, strip.y + 4, w, 26);
        x += w + 6;
    }
    return out;
}

// Paste and drop.

bool MessagesTile::canDrop(const Pasteboard& pasteboard) const {
    return canSendMedia() && (!MessagesOutbox::attachableURLs(pasteboard).empty() || pasteboard.imagePNG());
}

bool MessagesTile::stageFrom(const Pasteboard& pasteboard) {
    const auto urls = MessagesOutbox::attachableURLs(pasteboard);
    std::optional<std::string> png;
    if (urls.empty() && !(png = pasteboard.imagePNG())) return false;
    const Thread* t = currentThread();
    if (!t || !t->canReply) return true;
    if (!supports("send_media")) {
        note("ATTACHMENTS CAN'T BE SENT YET \u2014 THE PROVIDER DOESN'T SUPPORT IT");
        return true;
    }
    for (const auto& url : urls) stageFile(url);
    if (png) outbox.stagePNG(*png);
    renderStaged();
    return true;
}

void MessagesTile::pasteIntoReply(bool optionHeld) {
    auto& board = Pasteboard::general();
    if (stageFrom(board)) return;
    if (!optionHeld && MessagesOutbox::looksSecret(board)) return refusedSecret(false);
    // The field's own guard is for its menu's Paste; this one has already been asked.
    if (const auto text = board.string(); text && !text->empty() && reply->replyEnabled) reply->insertText(*text);
    if (std::abs(std::max(std::ceil(reply->wantedHeight()), 32.0) - lastReplyH) > 0.5) layoutViews();
}

void MessagesTile::refusedSecret(bool dropped) {
    if (dropped) {
        note("THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT DROPPED \u00b7 \u2325 DROPS IT ANYWAY");
        Log::info("messages: refused a drop that looks secret (value not logged)");
        return;
    }
    note("THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT PASTED \u00b7 \u2325\u2318V PASTES IT ANYWAY");
    Log::info("messages: refused a paste that looks secret (value not logged)");
}

}  // namespace vorn
