// `panel` (the web panel catalogue listed, one panel opened or closed by name), `powerup`, `sessions`
// and `feedback-review` (an agent's draft put before the user on the feedback card).
#include "Vorn/control/DeskVerbs.h"

#include <nlohmann/json.hpp>

#include "Vorn/cards/DeskInfoCards.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "VornCore/control/FeedbackDraft.h"
#include "VornCore/control/SessionReport.h"
#include "VornCore/control/VerbWords.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::DeskVerbs {

namespace {

using json = nlohmann::json;

constexpr char kPanelUsage[] = "usage: panel list|open NAME|close NAME";

}  // namespace

CommandResult cliPanel(DeskTiles& tiles, const std::vector<std::string>& words) {
    const std::string& sub = VerbWords::at(words, 0);
    // The word is checked before the catalogue is built, and from here on anything but list is
    // open or close.
    if (sub != "list" && sub != "open" && sub != "close") return CommandResult::refusal(ReplyCode::usage, kPanelUsage);
    // The entry found below points into this local catalogue, so it has to stay alive until the
    // last reply is made.
    const auto catalog = tiles.webPanelCatalog();
    if (sub == "list") {
        // Starting from an array keeps an empty catalogue an empty list in the reply instead of
        // null. A built-in panel shows a dash where the others show their address.
        json rows = json::array();
        for (const auto& e : catalog)
            rows.push_back({{"name", e.name},
                            {"url", e.builtIn ? std::string("\u2014") : e.url},
                            {"open", tiles.panelIsOpen(e.name)},
                            {"builtin", e.builtIn}});
        return CommandResult::success(rows);
    }
    if (words.size() < 2) return CommandResult::refusal(ReplyCode::usage, "usage: panel " + sub + " NAME");
    const std::string wanted = UnicodeText::lower(words[1]);
    const WebPanelCatalog::Entry* entry = nullptr;
    // Both sides are lowered, so the case of the typed name does not matter. Once an entry is set
    // the test stops further matches, so of two names that differ only in case the first wins.
    for (const auto& e : catalog)
        if (!entry && UnicodeText::lower(e.name) == wanted) entry = &e;
    if (!entry) {
        // The refusal lists the names in the catalogue's own spelling, ready to be typed back.
        std::string names;
        for (const auto& e : catalog) names += (names.empty() ? "" : ", ") + e.name;
        return CommandResult::refusal(ReplyCode::notFound, "no panel '" + words[1] + "'; have: " + names);
    }
    const bool open = tiles.panelIsOpen(entry->name);
    // Toggles only if the panel is not yet as wanted. `open` on a closed panel compares true with
    // false and toggles; `close` on a closed one compares false with false and leaves it alone.
    if ((sub == "open") != open) tiles.toggleWebPanel(entry->name);
    // The state is asked for again, so the reply tells what the toggle achieved.
    return CommandResult::success(entry->name + (tiles.panelIsOpen(entry->name) ? " open" : " closed"));
}

CommandResult cliPowerUp(DeskCore& wm) {
    wm.powerUp("cli");
    return CommandResult::success("power-up: " + std::to_string(wm.displays.size()) + " display(s), 2160 ms");
}

// Combines the recovery's sessions with the holder rows into one report. It returns plain JSON
// because nothing here can be refused.
json cliSessions(DeskCore& wm) {
    return SessionReport::rows(deskAgents(wm).sessions->recovery().all, deskAgents(wm).sessions->holderRows);
}

// The draft is expected whole in the first word. Both refusals, a bad draft and no display, come
// before the card is touched, so a failed call leaves an open card as it was.
CommandResult cliFeedbackReview(DeskCore& wm, const std::vector<std::string>& words) {
    // A missing word is parsed as empty text, which leaves the wording of the error to the parser.
    auto draft = FeedbackDraft::parse(words.empty() ? std::string_view() : std::string_view(words[0]));
    if (!draft) return CommandResult::refusal(ReplyCode::usage, draft.error());
    DisplayState* display = wm.activeDisplay();
    if (!display) return CommandResult::refusal(ReplyCode::notFound, "no display");
    // The cog pad in desk coordinates (the console's own, moved by its origin), then flipped to
    // bottom-left screen coordinates.
    ConsoleWindow& console = display->console();
    const CGRect cog = console.s.cogRect;
    const double top = cog.minY() + console.origin().y;
    // The height is subtracted too, because in bottom-left coordinates y is the lower edge. With a
    // pad at y 10 and 20 high, a console origin at y 100 and a primary height of 1000, top is 110
    // and the flipped y is 1000 - 130 = 870.
    const Rect near{cog.minX() + console.origin().x, wm.primaryHeight - (top + cog.height()), cog.width(), cog.height()};
    // An open card would only be closed by the toggle: it gives way to the draft instead.
    FeedbackCards& card = deskServiceParts(wm).deskInfoCards->feedbackCard();
    if (card.feedbackOpen()) card.close();
    card.presentFeedback(near, *draft);
    const std::string kind(FeedbackDraft::kindName(draft->kind));
    wm.consoleWindows->flash("FEEDBACK DRAFT \u00b7 " + UnicodeText::upper(draft->via));
    Log::info("feedback: " + draft->via + " drafted a " + kind + " \u2014 presented for review");
    return CommandResult::success({{"presented", true}, {"via", draft->via}, {"type", kind}, {"title", draft->title}});
}

}  // namespace vorn::DeskVerbs
