// The `thought` verb: lists and works a project's idea queue for the command-line helper, scripts and
// agents. Options may stand anywhere; the verb is the first word left.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/base/RenderPath.h"
#include "Vorn/base/Log.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace {

using Words = std::vector<std::string>;

constexpr std::string_view kUsage =
    "usage: vorn thought [list [--all]] | new TEXT\u2026 [--by ACTOR] | refine ID | promote ID | hand ID [--to TAB] "
    "[--as next|context] | done ID | drop ID | reopen ID | drawer [open|close] | render PATH";

CommandResult usage() { return CommandResult::refusal(ReplyCode::usage, kUsage); }

// Takes "--name=value" or "--name value" out of the words; a "--name" with nothing after it stays.
std::optional<std::string> takeOption(Words& words, const std::string& name) {
    const std::string eq = "--" + name + "=";
    // The "=" form is searched through all words before the two-word form, so it wins wherever it
    // stands. One occurrence is removed; a repeated option stays among the words.
    for (auto it = words.begin(); it != words.end(); ++it)
        if (it->starts_with(eq)) {
            std::string value = it->substr(eq.size());
            words.erase(it);
            return value;
        }
    const std::string bare = "--" + name;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == bare) {
            if (i + 1 >= words.size()) return std::nullopt;
            // The next word is taken whatever it looks like: in "--by --all" the actor becomes
            // "--all", because cli() takes the valued options out before it looks for that flag.
            std::string value = words[i + 1];
            words.erase(words.begin() + long(i), words.begin() + long(i) + 2);
            return value;
        }
    return std::nullopt;
}

// "#7", "7" and "+7" are the same id; anything else is none.
std::optional<int64_t> ideaID(const Words& rest) {
    // Only the first word counts. Number signs are stripped from both ends, so "##7#" reads as 7,
    // while "#" alone leaves nothing and gives no id.
    if (rest.empty()) return std::nullopt;
    std::string_view text = rest[0];
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    long long id = 0;
    if (text.empty() || !UnicodeText::parseInt64(text, id)) return std::nullopt;
    return id;
}

std::string fileOf(const std::string& root) { return Ideas::file(root); }

// A search from position 0 can match only at the start, which makes this a prefix test on the
// eight-byte PNG signature. An empty or shorter string fails it.
bool isPNG(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

}  // namespace

// Draws a separate drawer off screen and writes it as a PNG. The path is checked before any
// drawing, and the file is replaced only once the encoded picture is complete, so a failed
// rendering leaves an earlier picture alone.
CommandResult Thoughts::renderDrawer(const std::string& path, const std::string& root) {
    // Only an absolute path, so that nothing lands relative to wherever the application was started.
    if (path.empty() || path[0] != '/') return CommandResult::refusal(ReplyCode::usage, "usage: vorn thought render PATH");
    // Only a picture in the user's own folders.
    if (auto allowed = RenderPath::picture(path); !allowed) return CommandResult::refusal(ReplyCode::failed, allowed.error());
    // `head` stays empty for a folder or a file that cannot be opened, so these fail the signature
    // test and are refused. Only a path reported as missing may be written without that test.
    auto existing = ReadOnlyFile::at(path);
    std::string head;
    if (existing && existing->isRegular()) existing->readAt(0, 8, head);
    const bool missing = !existing && existing.error().kind == FileReadError::Kind::missing;
    if (!missing && !isPNG(head))
        return CommandResult::refusal(ReplyCode::failed, path + " is there and is not a PNG picture; it was left as it is");
    auto drawer = std::make_shared<ThoughtsDrawer>(CGRect(0, 0, 300, 560));
    const std::string target = host_->currentTabName().value_or("VORN");
    if (drawer->handTarget != target) {
        drawer->handTarget = target;
        drawer->paint();
    }
    drawer->refresh(root, sidecar, version, [this](const std::string& id) { return partnerLive(id); }, true);
    drawer->layoutSubtreeIfNeeded();
    drawer->layout();
    // One instant serves both calls, so the animations cleared as finished are judged at the same
    // time as the picture is drawn.
    const double mediaTime = currentMediaTime();
    drawer->layer()->removeCompletedAnimations(mediaTime);
    Bitmap bitmap = renderLayerTree(*drawer->layer(), mediaTime, drawer->bounds().size, 2);
    if (!bitmap.isValid()) return CommandResult::refusal(ReplyCode::failed, "no bitmap");
    auto png = bitmap.pngData();
    if (!png) return CommandResult::refusal(ReplyCode::failed, "render failed");
    if (auto written = writeFileAtomically(path, *png); !written)
        return CommandResult::refusal(ReplyCode::failed, written.error());
    // The reply lists the open ideas from a new read of the ideas file, in the same form as the
    // list verb gives them.
    return CommandResult::success({{"path", path}, {"rows", listJSON(root, false)["ideas"]}});
}

// Joins a fresh read of the ideas file with the sidecar, matched by root and id. Hand and partner
// appear in a row only when the sidecar has them, and the partner's liveness is asked of the host
// at this moment.
nlohmann::json Thoughts::listJSON(const std::string& root, bool all) {
    nlohmann::json doc = {{"schema", "vorn.thoughts/1"}, {"project", root}, {"file", fileOf(root)}};
    nlohmann::json ideas = nlohmann::json::array(), counts = nlohmann::json::object();
    // For "/" the file is not read and both collections stay empty, so listing still succeeds
    // where the writing verbs are refused.
    if (root != "/") {
        const auto now = loop_.clock().wallNow();
        for (const Ideas::Idea& idea : Ideas::load(root).ideas) {
            const std::string status{rawValue(idea.status)};
            // Counted before the filter: with two inbox ideas and one done, a plain list has two
            // rows but its counts cover all three. A status that no idea has gets no key.
            counts[status] = counts.value(status, 0) + 1;
            if (!all && idea.status != Ideas::Status::inbox && idea.status != Ideas::Status::promoted) continue;
            nlohmann::json row = {{"id", idea.id},     {"text", idea.text}, {"status", status},
                                  {"ts", idea.ts},     {"age", Ideas::age(idea.ts, now)}};
            if (idea.spec) row["spec"] = root + "/.drane/" + *idea.spec;
            if (const IdeaSidecar::Entry* entry = sidecar.find(IdeaSidecar::key(root, idea.id))) {
                if (entry->hand)
                    row["hand"] = {{"to", entry->hand->to},
                                   {"as", entry->hand->how},
                                   {"delivered", entry->hand->delivered.has_value()}};
                if (entry->partner)
                    row["partner"] = {{"holder", *entry->partner}, {"live", partnerLive(*entry->partner)}};
            }
            ideas.push_back(std::move(row));
        }
    }
    doc["ideas"] = std::move(ideas);
    doc["counts"] = std::move(counts);
    return doc;
}

// Options are removed first, so that what remains is the verb and its arguments. Listing and the
// drawer are answered before the check for "/", since neither needs a project to write into. The
// verbs that take an id come last and share one parse of it.
CommandResult Thoughts::cli(const std::vector<std::string>& words) {
    Words w = words;
    const auto cwd = takeOption(w, "cwd");
    const auto projectOpt = takeOption(w, "project");
    const auto by = takeOption(w, "by");
    const auto to = takeOption(w, "to");
    const std::string how = takeOption(w, "as").value_or("next");
    const bool all = std::count(w.begin(), w.end(), "--all") > 0;
    w.erase(std::remove(w.begin(), w.end(), "--all"), w.end());
    // --project wins over --cwd, which wins over this process's own folder. Whichever is used is
    // then climbed to its project root, so a call from a subfolder reaches the same queue.
    const std::string root = Ideas::projectRoot(projectOpt.value_or(cwd.value_or(Paths::currentDirectory())));
    const std::string verb = w.empty() ? "list" : w[0];
    const Words rest = w.empty() ? Words{} : Words(w.begin() + 1, w.end());

    if (verb == "list") return CommandResult::success(listJSON(root, all));
    if (verb == "drawer") {
        // Only the exact word "close" closes; with no word, or another one, the drawer is opened.
        const bool close = !rest.empty() && rest[0] == "close";
        if (close) {
            if (host_->tileOpen()) host_->setDrawer(std::nullopt);
            return CommandResult::success({{"drawer", "closed"}});
        }
        if (!host_->tileOpen()) host_->openTile();
        // Asked again because opening the tile may not have worked; the drawer is set only on a
        // tile that is open.
        if (host_->tileOpen()) host_->setDrawer("thoughts");
        return CommandResult::success({{"drawer", "thoughts"}});
    }
    // A program started from a desktop runs in "/": no project there to write into.
    if (root == "/") return usage();

    if (verb == "new") {
        std::string text;
        // Unquoted words are joined with single spaces, so: new fix the menu, stores "fix the
        // menu". Text that is blank after trimming gets the usage reply and writes nothing.
        for (size_t i = 0; i < rest.size(); ++i) text += (i ? " " : "") + rest[i];
        text = std::string(UnicodeText::trimWhite(text));
        if (text.empty()) return usage();
        auto id = jot(text, root, by);
        if (!id) return CommandResult::refusal(ReplyCode::failed, "could not write " + fileOf(root) + ": " + id.error());
        return CommandResult::success({{"id", *id}, {"project", root}, {"file", fileOf(root)}});
    }
    if (verb == "render") {
        if (rest.empty()) return CommandResult::refusal(ReplyCode::usage, "usage: vorn thought render PATH");
        return renderDrawer(rest[0], root);
    }
    // Checked before anything is changed, because the end of this method takes a verb other than
    // "done" and "reopen" to mean drop. An unlisted word must not get that far, and a new verb has
    // to be added here too.
    const bool known = verb == "refine" || verb == "promote" || verb == "hand" || verb == "done" || verb == "drop" ||
                       verb == "reopen";
    if (!known) return usage();
    const auto id = ideaID(rest);
    if (!id) return usage();
    if (verb == "refine") return refine(*id, root);
    if (verb == "promote") {
        auto result = Ideas::promote(root, *id, today());
        if (!result) return CommandResult::refusal(ReplyCode::failed, "could not write the spec: " + result.error());
        if (result->kind == Ideas::PromoteResult::Kind::missing)
            return CommandResult::refusal(ReplyCode::failed, "no thought #" + std::to_string(*id));
        nlohmann::json reply = {{"id", *id}, {"spec", root + "/.drane/" + result->spec}};
        // An idea that was promoted earlier is a success as well, but nothing was written, so the
        // version stays as it is.
        if (result->kind == Ideas::PromoteResult::Kind::already) reply["status"] = "already promoted";
        else ++version;
        return CommandResult::success(reply);
    }
    if (verb == "hand") {
        // Checked here and not where the option is taken, so other verbs ignore --as. Without the
        // option the value is "next".
        if (how != "next" && how != "context") return CommandResult::refusal(ReplyCode::usage, "--as next|context");
        if (!host_->tileOpen())
            return CommandResult::refusal(ReplyCode::notFound,
                                          "DERODADODE is not open \u2014 a thought is handed to one of its tabs");
        // Held in a local until the hand-off returns, because `chosen` points into it.
        const auto tabs = host_->tabs();
        const ThoughtsHost::Tab* chosen = nullptr;
        if (to) {
            const std::string upper = UnicodeText::upper(*to);
            for (const auto& tab : tabs)
                if (tab.name == upper || tab.name == upper + "\u00B7S" || std::to_string(tab.pid) == *to) {
                    chosen = &tab;
                    break;
                }
        } else if (int i = host_->currentTab(); i >= 0 && i < int(tabs.size())) {
            chosen = &tabs[size_t(i)];
        }
        if (!chosen) return CommandResult::refusal(ReplyCode::notFound, "no DERODADODE tab " + to.value_or(""));
        return hand(*id, root, how, chosen->pid, chosen->name);
    }
    Ideas::Status status = verb == "done" ? Ideas::Status::done : Ideas::Status::dropped;
    if (verb == "reopen") {
        const Ideas::Idea* idea = nullptr;
        const Ideas::Doc doc = Ideas::load(root);
        idea = doc.idea(*id);
        // Reopening returns an idea to where its spec puts it: promoted if one is recorded,
        // otherwise inbox. An unknown id gets inbox here and is then refused below, when mark()
        // does not find it.
        status = idea && idea->spec ? Ideas::Status::promoted : Ideas::Status::inbox;
    }
    auto found = mark(*id, status, root);
    if (!found) return CommandResult::refusal(ReplyCode::failed, found.error());
    if (!*found) return CommandResult::refusal(ReplyCode::failed, "no thought #" + std::to_string(*id));
    return CommandResult::success({{"id", *id}, {"status", std::string(rawValue(status))}});
}

}  // namespace vorn
