// The conversation verbs: `messages` (the Messages tile and link cards), `setup` (the setup console on
// the desk) and `ask` (the ask assistant and its wake word).
#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/control/DeskVerbs.h"
#include "Vorn/base/RenderPath.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/control/VerbWords.h"

namespace vorn::DeskVerbs {

namespace {

using json = nlohmann::json;
using VerbWords::at;

constexpr char kCardUsage[] = "usage: messages card URL [render PATH]";

// The tile may not exist, and then unread is 0, privacy is false and threads is an empty array, so
// each key keeps its type. Whether the tile is open comes from the desk's own flag, not from the
// tile pointer.
json messagesReport(DeskTiles& tiles, bool withThreads) {
    json out = {{"open", tiles.messagesOnDesk},
                {"unread", tiles.messages ? tiles.messages->unreadCount() : 0},
                {"privacy", tiles.messages ? tiles.messages->privacy : false}};
    if (withThreads) out["threads"] = tiles.messages ? tiles.messages->summary() : json::array();
    return out;
}

json cardObject(const URLCard::Card& card) {
    return {{"title", card.title}, {"site", card.site}, {"host", card.host}, {"description", card.description},
            {"image", card.image}};
}

// Two shapes pass: two words for the card's data, or four with `render` third for a picture. `card
// URL render` has three words and gets the usage line.
CommandResult card(const Words& w, DeskTiles& tiles) {
    const bool render = w.size() == 4 && w[2] == "render";
    if (w.size() != 2 && !render) return CommandResult::refusal(ReplyCode::usage, kCardUsage);
    auto found = tiles.links().card(w[1]);
    // Having no card is not an error for a plain query, which answers with a pending flag. A
    // render needs the card's contents, so for it the same gap is a refusal.
    if (!render) return CommandResult::success(found ? cardObject(*found) : json{{"pending_or_none", true}});
    if (!found) return CommandResult::refusal(ReplyCode::failed, "no card yet \u2014 ask again");
    // The picture path is resolved only once there is a card to draw.
    auto target = RenderPath::picture(w[3]);
    if (!target) return CommandResult::refusal(ReplyCode::failed, target.error());
    auto [ok, answer] = MessagesThread::renderSample("have a look " + w[1], *found, *target);
    // The answer holds the reply on success and possibly an error text on failure. Its type is
    // tested first because get<std::string> throws on JSON that is not a string.
    if (!ok) return CommandResult::refusal(ReplyCode::failed, answer.is_string() ? answer.get<std::string>() : "render failed");
    return CommandResult::success(answer);
}

}  // namespace

CommandResult messages(const Words& w, DeskTiles& tiles) {
    // This comes before the provider check, so link cards can be queried with no messages provider
    // configured. The words below all need one.
    if (at(w, 0) == "card") return card(w, tiles);
    if (!tiles.configFile().effective().messagesProvider)
        return CommandResult::refusal(ReplyCode::notRun, "no [messages] provider configured");
    const std::string sub = w.empty() ? "status" : w[0];
    if (sub == "open") {
        // The desk offers a toggle, so the flag is tested first; without that, a second `messages
        // open` would take the tile off again.
        if (!tiles.messagesOnDesk) tiles.toggleMessages();
    } else if (sub == "close") {
        tiles.closeMessages();
    } else if (sub == "toggle") {
        tiles.toggleMessages();
    } else if (sub == "status" || sub == "threads") {
        // Both words return here with a report; threads differs only in adding the thread list.
        return CommandResult::success(messagesReport(tiles, sub == "threads"));
    } else if (sub == "privacy") {
        const std::string& how = at(w, 1);
        // Privacy is changed on the tile itself, so a missing tile is refused with the same usage
        // line as a wrong word.
        if (w.size() != 2 || !tiles.messages || (how != "on" && how != "off" && how != "toggle"))
            return CommandResult::refusal(ReplyCode::usage, "usage: messages privacy on|off|toggle");
        // For toggle the tile's present value is negated; otherwise the comparison gives the
        // value, true for `on` and false for `off`, the only two words left after the check above.
        tiles.messages->setPrivacy(how == "toggle" ? !tiles.messages->privacy : how == "on");
    } else if (sub == "search") {
        if (w.size() < 2 || !tiles.messages)
            return CommandResult::refusal(ReplyCode::usage, "usage: messages search <query> (tile open)");
        // The words after `search` are joined into one query, so `messages search blue car` needs
        // no quotes. A false result means the provider cannot search, not that nothing was found.
        if (!tiles.messages->searchFor(VerbWords::joined(w, 1)))
            return CommandResult::refusal(ReplyCode::notRun, "provider has no search");
    } else if (sub == "show") {
        if (w.size() != 2 || !tiles.messages) return CommandResult::refusal(ReplyCode::usage, "usage: messages show <thread-id>");
        // The tile is brought onto the desk before the thread is selected in it.
        if (!tiles.messagesOnDesk) tiles.toggleMessages();
        // The pointer is tested again because the toggle above may have changed it.
        if (!tiles.messages || !tiles.messages->show(w[1])) return CommandResult::refusal(ReplyCode::notFound, "no such thread");
    } else {
        return CommandResult::refusal(ReplyCode::usage, "usage: messages open|close|toggle|status|threads|show <id>");
    }
    // The words that act end here and answer with the state after the action, without the thread
    // list.
    return CommandResult::success(messagesReport(tiles, false));
}

CommandResult setup(const Words& w, DeskTiles& tiles) {
    // A bare `setup` toggles the console, unlike `messages`, where no word only asks for the
    // status.
    const std::string sub = w.empty() ? "toggle" : w[0];
    if (sub == "open") {
        if (!tiles.setupOnDesk) tiles.toggleSetup();
    } else if (sub == "close") {
        tiles.closeSetup();
    } else if (sub == "toggle") {
        tiles.toggleSetup();
    } else {
        return CommandResult::refusal(
            ReplyCode::usage, "usage: vorn setup [open|close|toggle] | setup messages status|service <cmd>|run <step>");
    }
    // The flag is read after the action, so it gives the outcome and not the request.
    return CommandResult::success({{"on_desk", tiles.setupOnDesk}});
}

// The first word is matched against the flags, and words that match none are the question itself.
// An empty command opens the panel, so the later code can rely on w[0].
CommandResult ask(const Words& w, DeskTiles& tiles) {
    AskService& engine = tiles.ask();
    if (w.empty() || w[0] == "--open") {
        engine.open();
        return CommandResult::success("ask panel open");
    }
    if (w[0] == "--listen") {
        engine.listen();
        return CommandResult::success("listening (the COMMS mic path)");
    }
    if (w[0] == "--wake") {
        if (w.size() > 1) {
            // The setting is written before refreshWake, which takes no argument and so has no
            // other way to be told the choice from here. Without a second word nothing is written
            // and the command only reports.
            UserDefaults::standard().setBool("voice.wake", w[1] == "on");
            engine.refreshWake();
        }
        return CommandResult::success({{"wake", UserDefaults::standard().boolFor("voice.wake", false)},
                                       {"running", engine.wakeRunning()},
                                       {"log", "~/Library/Logs/Vorn/wake.jsonl"}});
    }
    const bool spoken = w[0] == "--spoken";
    // The flag is left out of the question: `ask --spoken lights off` joins from word 1 and asks
    // "lights off" as spoken, while `ask lights off` joins from word 0.
    const std::string question = VerbWords::joined(w, spoken ? 1 : 0);
    engine.ask(question, spoken);
    // The question is already under way at this point; the route is worked out again from the same
    // text for the reply.
    return CommandResult::success({{"asked", question}, {"route", engine.route(question)}});
}

}  // namespace vorn::DeskVerbs
