/*
 * Builds the item list and state of one lane from a stream of event records. Each record goes
 * through push, which drops repeats by sequence number and hands it to the method for its type.
 * Items are only ever appended, so their positions serve as lasting keys in the side indexes for
 * tool calls, open items, open prompts and echoes. Text deltas grow one item until another event
 * ends the run. A tool result closes its call and the prompts about it, and the state follows from
 * whether prompts remain.
 */
#include "VornCore/transcripts/LaneStream.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {
namespace U = UnicodeText;
using AgentStream::Item;
using AgentStream::Kind;

namespace {

std::vector<std::string> stringList(const Json* value) {
    std::vector<std::string> out;
    if (!value || !value->is_array()) return out;
    for (const auto& e : *value)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// Unlike stringList, which skips other elements, this refuses the whole list when one element is
// not a string. An empty array passes.
bool isStringList(const Json* value) {
    if (!value || !value->is_array()) return false;
    for (const auto& e : *value)
        if (!e.is_string()) return false;
    return true;
}

// The tool a codex approval is about when the lane never saw its item start: the method when the
// pattern is the bare method ("item/<tool>/requestApproval"), else what its parameters carry (a
// command or its folder for a command, a root to grant or changes for a file change). Empty when
// neither tells.
std::string approvedTool(const Json& pending, std::string_view pattern) {
    static constexpr std::string_view head = "item/", tail = "/requestApproval";
    // The length test keeps the name from being empty and the subtraction from wrapping.
    // "item/requestApproval" matches both ends by sharing one slash, but its 20 bytes are not more
    // than 5 + 16, so it is refused.
    if (U::startsWith(pattern, head) && U::endsWith(pattern, tail) && pattern.size() > head.size() + tail.size())
        return std::string(pattern.substr(head.size(), pattern.size() - head.size() - tail.size()));
    const Json* params = JsonPick::object(pending, "suggestions");
    if (!params || !JsonPick::member(*params, "itemId")) return {};
    // Command keys are tried first, so parameters that carry both "cwd" and "changes" count as a
    // command.
    for (const char* key : {"command", "commandActions", "cwd"})
        if (JsonPick::member(*params, key)) return "commandExecution";
    for (const char* key : {"grantRoot", "changes"})
        if (JsonPick::member(*params, key)) return "fileChange";
    return {};
}

}  // namespace

// Takes the first form that fits: a plain string, a "content" string, the first text block of a
// "content" list, then "stdout". A list without any text ends the search, and "stdout" is not
// consulted.
std::optional<std::string> LaneStream::resultText(const Json* output) {
    if (!output) return std::nullopt;
    if (output->is_string()) return output->get<std::string>();
    if (!output->is_object()) return std::nullopt;
    if (const std::string* c = JsonPick::string(*output, "content")) return *c;
    if (const Json* list = JsonPick::objectList(*output, "content")) {
        for (const auto& block : *list)
            if (const std::string* t = JsonPick::string(block, "text")) return *t;
        return std::nullopt;
    }
    if (const std::string* s = JsonPick::string(*output, "stdout")) return *s;
    return std::nullopt;
}

std::optional<Item> LaneStream::pending() const {
    if (openPrompts_.empty()) return std::nullopt;
    // The highest position is the open prompt latest in the list.
    return items_[*openPrompts_.rbegin()];
}

void LaneStream::append(Item item) {
    std::size_t position = items_.size();
    if (U::startsWith(item.id, "echo")) echoes_.push_back(position);
    // Read before the move, which leaves `item` in no state to be relied on.
    bool open = item.open;
    items_.push_back(std::move(item));
    if (open) openItems_.insert(position);
    updatePrompt(position);
}

// Changes the flag and both position sets together, so that they keep agreeing.
void LaneStream::setOpen(std::size_t position, bool open) {
    items_[position].open = open;
    if (open) openItems_.insert(position);
    else openItems_.erase(position);
    updatePrompt(position);
}

// A prompt is an open item with a request id. The id must therefore be set before append or
// setOpen runs, or the item is not listed as pending.
void LaneStream::updatePrompt(std::size_t position) {
    const Item& item = items_[position];
    if (item.open && item.requestId) openPrompts_.insert(position);
    else openPrompts_.erase(position);
}

void LaneStream::closePrompt(const std::string& toolId, const std::optional<std::string>& answer) {
    // Only the prompt about this tool call closes: with parallel tool calls other prompts stay open.
    // A permission item whose record named no call cannot be matched, so any answer closes it.
    std::vector<std::size_t> closing;
    // Positions are collected first because setOpen erases from the set this loop walks.
    for (std::size_t position : openPrompts_) {
        const Item& item = items_[position];
        bool permit = U::startsWith(item.id, "permit-") && item.tag == "PERMIT";
        bool mine = item.id == toolId;
        if (permit) {
            auto about = permitFor_.find(position);
            mine = mine || about == permitFor_.end() || about->second == toolId;
        }
        if (mine) closing.push_back(position);
    }
    for (std::size_t position : closing) {
        // An answer already recorded is kept.
        if (answer && !items_[position].answer) items_[position].answer = answer;
        setOpen(position, false);
    }
    if (!hasPending() && state_ == "waiting") state_ = "working";
}

// Adds a delta to the running text item, or starts one if another event has ended the last run.
// Past the cap the item holds the first maxText characters and a note of how many were left out,
// and later deltas are only counted.
void LaneStream::appendSays(std::string_view delta, const std::string& id, std::optional<Date> at) {
    if (!textAt_) {
        append(Item(id, Kind::says, "SAYS", at, "", std::nullopt, {}, false, false));
        textAt_ = items_.size() - 1;
        saysStable_ = 0;
        saysTail_.clear();
        saysCounting_ = false;
        saysCut_.reset();
    }
    std::string& text = items_[*textAt_].text;
    // Once the cut is fixed, the stored text ends in a note, so a delta must no longer be appended
    // to it.
    if (!saysCut_) {
        text.append(delta);
        // Fewer bytes than the cap means fewer characters too: no counting needed yet.
        if (text.size() <= AgentStream::maxText) return;
    }
    std::size_t total;
    if (!saysCounting_) {
        // The last character is held back from the count because the next delta may extend it, for
        // example with a combining mark.
        std::size_t last = U::lastCharacterStart(text);
        saysStable_ = U::characterCount(std::string_view(text).substr(0, last));
        saysTail_ = text.substr(last);
        saysCounting_ = true;
    } else {
        saysTail_.append(delta);
        std::size_t last = U::lastCharacterStart(saysTail_);
        // Only the held character and the new delta are counted, so the cost does not grow with
        // the whole text.
        saysStable_ += U::characterCount(std::string_view(saysTail_).substr(0, last));
        saysTail_.erase(0, last);
    }
    total = saysStable_ + (saysTail_.empty() ? 0 : 1);
    if (total <= AgentStream::maxText) return;
    // Found once, while the text is still whole; the offset stays valid because the bytes before
    // it no longer change.
    if (!saysCut_) saysCut_ = U::characterPrefix(text, AgentStream::maxText).size();
    // Drops the former note before the new one is written. If 12 characters were over and 5 more
    // arrive, the note for 12 gives way to one for 17.
    text.resize(*saysCut_);
    text += AgentStream::clipNote(total - AgentStream::maxText);
}

// Shows a prompt before its record arrives. The "echo" id makes append remember the item, so that
// userMessage can later match it.
void LaneStream::echo(std::string_view prompt, Date at) {
    textAt_.reset();
    std::string id = "echo" + std::to_string(items_.size()) + "-" + std::to_string(IsoDate::milliseconds(at));
    append(Item(std::move(id), Kind::hail, "HAIL", at, AgentStream::clip(prompt), std::nullopt, {}, false, false));
    state_ = "working";
}

void LaneStream::pushLine(std::string_view line) {
    Json parsed = Json::parse(line.begin(), line.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return;
    push(parsed);
}

void LaneStream::push(const Json& r) {
    if (!r.is_object()) return;
    std::int64_t seq = 0;
    if (const Json* s = JsonPick::member(r, "seq"); s && (s->is_number_integer() || s->is_number_unsigned()))
        seq = JsonPick::integral(*s).value_or(0);
    if (seq >= 1) {
        // Records with a positive number must rise: after 7, another 7 or a 5 is ignored, while 9
        // is taken despite the gap. Records without such a number skip this test.
        if (seq <= lastSeq_) return;
        lastSeq_ = seq;
    }
    if (const std::string* src = JsonPick::string(r, "source")) source_ = *src;
    const std::string* ts = JsonPick::string(r, "ts");
    std::optional<Date> at = ts ? IsoDate::parse(*ts) : std::nullopt;
    const std::string* type = JsonPick::string(r, "type");
    if (!type) return;
    const std::string seqText = std::to_string(seq);

    if (*type == "session_start") {
        const std::string* c = JsonPick::string(r, "cwd");
        // A start record without a folder clears the former one.
        cwd_ = c ? std::optional<std::string>(*c) : std::nullopt;
    } else if (*type == "user_message") {
        userMessage(r, seqText, at);
    } else if (*type == "assistant_text") {
        const std::string* delta = JsonPick::string(r, "delta");
        if (!delta) return;
        // The first delta's number names the item; later deltas of the same run leave that id
        // alone.
        appendSays(*delta, "e" + seqText, at);
        // Text that arrives while a prompt is open must not hide that the lane waits for an
        // answer.
        if (state_ != "waiting") state_ = "working";
    } else if (*type == "tool_call_proposed") {
        toolCallProposed(r, at);
    } else if (*type == "permission_prompt") {
        permissionPrompt(r, at);
    } else if (*type == "permission_prompt_response") {
        if (const std::string* id = JsonPick::string(r, "id")) {
            const std::string* response = JsonPick::string(r, "response");
            closePrompt(*id, response ? std::optional<std::string>(*response) : std::nullopt);
        }
    } else if (*type == "tool_result") {
        toolResult(r);
    } else if (*type == "turn_complete") {
        turnComplete(r, seqText, at);
    } else if (*type == "error") {
        textAt_.reset();
        const std::string* message = JsonPick::string(r, "message");
        if (message && !message->empty())
            append(Item("x" + seqText, Kind::fault, "ERROR", at, AgentStream::clip(*message), std::nullopt, {}, false,
                        false));
    }
}

void LaneStream::userMessage(const Json& r, const std::string& seq, std::optional<Date> at) {
    textAt_.reset();
    const std::string* content = JsonPick::string(r, "content");
    // An interrupt marker ends the text run but adds no item and leaves the state as it was.
    if (content && AgentFeed::interruptMarker(*content)) return;
    if (content && !content->empty()) {
        // Clipped before the comparison, because the echo was stored clipped too.
        std::string c = AgentStream::clip(*content);
        if (!echoes_.empty() && items_[echoes_.back()].text == c) {
            // The newest echo takes on the record's id instead of a second item being added, so
            // the prompt appears once.
            items_[echoes_.back()].id = "e" + seq;
            if (!U::startsWith(items_[echoes_.back()].id, "echo")) echoes_.pop_back();
        } else {
            append(Item("e" + seq, Kind::hail, "HAIL", at, std::move(c), std::nullopt, {}, false, false));
        }
    }
    state_ = "working";
}

void LaneStream::toolCallProposed(const Json& r, std::optional<Date> at) {
    static const Json empty = Json::object();
    textAt_.reset();
    const Json* call = JsonPick::object(r, "call");
    const std::string* id = call ? JsonPick::string(*call, "id") : nullptr;
    // Without an id no later result could be matched to the call, so no item is made.
    if (!id) return;
    const std::string* n = JsonPick::string(*call, "name");
    std::string name = n ? *n : "TOOL";
    const Json* a = JsonPick::object(*call, "args");
    const Json& args = a ? *a : empty;
    const Json* questions = JsonPick::objectList(args, "questions");
    const Json* first = questions && !questions->empty() ? &questions->front() : nullptr;
    const std::string* question = first ? JsonPick::string(*first, "question") : nullptr;
    // Only the first question of a call is shown. Its item is open but not yet a pending prompt,
    // as it has no request id until a permission record brings one.
    if (question) {
        std::vector<std::string> options;
        if (const Json* list = JsonPick::objectList(*first, "options"))
            for (const auto& o : *list)
                if (const std::string* label = JsonPick::string(o, "label")) options.push_back(*label);
        append(Item(*id, Kind::ask, "ASK", at, AgentStream::clip(*question), std::nullopt, std::move(options), false,
                    true));
    } else {
        std::string text = AgentFeed::toolText(name, args);
        // Noted before the append, when the list's size is still the new item's position.
        if (text == name) bare_.insert(items_.size());
        append(Item(*id, Kind::tool, AgentFeed::label(name), at, AgentStream::clip(text), std::nullopt, {}, false,
                    true));
    }
    // Taken after the append, hence the minus one. If an id comes again, later records reach the
    // newer item.
    byTool_[*id] = items_.size() - 1;
    if (state_ != "waiting") state_ = "working";
}

void LaneStream::permissionPrompt(const Json& r, std::optional<Date> at) {
    textAt_.reset();
    const Json* pending = JsonPick::object(r, "pending");
    const std::string* requestId = pending ? JsonPick::string(*pending, "request_id") : nullptr;
    if (!requestId) return;
    std::vector<std::string> answers = stringList(JsonPick::member(*pending, "answers"));
    const Json* optionsValue = JsonPick::member(*pending, "options");
    std::optional<std::vector<std::string>> options;
    // An empty list still counts as given, which differs from a missing or mixed one: only the
    // latter two fall back to other choices below.
    if (isStringList(optionsValue)) options = stringList(optionsValue);
    const std::string* kind = JsonPick::string(*pending, "kind");
    const std::string* id = JsonPick::string(r, "id");
    auto known = id ? byTool_.find(*id) : byTool_.end();

    // A question about a known call reuses that call's item, so it is not listed twice.
    if (kind && *kind == "question" && known != byTool_.end()) {
        std::size_t position = known->second;
        Item& item = items_[position];
        item.requestId = *requestId;
        item.answers = options ? *options : item.options;
        if (options && !options->empty()) item.options = *options;
        // Must follow the request id set above, or the item would not enter the open prompts.
        setOpen(position, true);
    } else {
        std::string text;
        const std::string* pattern = JsonPick::string(r, "proposed_pattern");
        if (known != byTool_.end()) {
            // A call whose summary is only its tool's name says nothing of what is to be approved: the
            // proposed pattern (a codex approval's command) says more whenever it is more than that name.
            const Item& call = items_[known->second];
            bool bare = bare_.count(known->second) > 0;
            // The emptiness test has to come before front(), which needs at least one character.
            // Text that opens with a brace or holds a method name is not taken as telling.
            bool telling = pattern && !pattern->empty() && *pattern != call.text && pattern->front() != '{' &&
                           !U::contains(*pattern, "/requestApproval");
            text = call.tag + " \u00B7 " + (bare && telling ? *pattern : call.text);
        } else if (pattern) {
            // An approval that came before its item started (or whose start was lost) still says
            // what kind of call it approves.
            const std::string tool = pending ? approvedTool(*pending, *pattern) : std::string();
            const bool bareMethod = U::contains(*pattern, "/requestApproval");
            if (tool.empty()) text = *pattern;
            else text = AgentFeed::label(tool) + (bareMethod || pattern->empty() ? "" : " \u00B7 " + *pattern);
        } else {
            text = "permission";
        }
        Item item("permit-" + *requestId, Kind::ask, "PERMIT", at, AgentStream::clip(text), std::nullopt,
                  options ? *options : answers, false, true);
        item.answers = std::move(answers);
        item.requestId = *requestId;
        append(std::move(item));
        // Ties the prompt to its tool call for closePrompt. Without an id no entry is made, and
        // the next answer or result closes it.
        if (id) permitFor_[items_.size() - 1] = *id;
    }
    state_ = "waiting";
}

void LaneStream::toolResult(const Json& r) {
    const std::string* id = JsonPick::string(r, "id");
    if (!id) return;
    const Json* output = JsonPick::member(r, "output");
    auto result = resultText(output);
    if (auto known = byTool_.find(*id); known != byTool_.end()) {
        std::size_t position = known->second;
        Item& item = items_[position];
        // A failed call is drawn as failed, as it is when the same call is read from a transcript.
        if (output && JsonPick::boolean(*output, "is_error") == std::optional<bool>(true)) item.failed = true;
        item.detail = result ? AgentStream::firstLines(*result) : std::nullopt;
        // An answer read from the result replaces one noted earlier from a permission response.
        if (item.kind == Kind::ask && result) item.answer = AgentStream::answer(*result, item.options);
        setOpen(position, false);
    }
    // Runs for unknown calls too, because a prompt can stand for a call whose start was never
    // seen.
    closePrompt(*id, std::nullopt);
    if (state_ == "waiting" && !hasPending()) state_ = "working";
}

void LaneStream::turnComplete(const Json& r, const std::string& seq, std::optional<Date> at) {
    textAt_.reset();
    if (const std::string* m = JsonPick::string(r, "model")) model_ = *m;
    const std::string* stop = JsonPick::string(r, "stop");
    if (stop && *stop == "cancelled") {
        append(AgentStream::interrupted("c" + seq, at));
        std::set<std::size_t> open;
        // The swap empties the member in one step and leaves a separate set to walk.
        open.swap(openItems_);
        for (std::size_t position : open) {
            items_[position].open = false;
            openPrompts_.erase(position);
        }
    }
    // A turn can end with prompts still open, and then the lane keeps waiting. Unless the turn was
    // cancelled, open tool items stay open, so a late result can still close them.
    state_ = hasPending() ? "waiting" : "idle";
}

}  // namespace vorn
