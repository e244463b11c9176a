/*
 * Folds transcript rows into the items of a conversation view, and reads session facts and a model
 * label from the same data. Rows go in order through a Reducer, which appends items and reaches
 * back to earlier ones by position, for instance when a tool result arrives. Its finish() removes
 * the error rows that are over and has the edits of each turn summed up; only after that is the
 * list cut to the limit. Since positions are remembered across rows, nothing may be erased or
 * inserted in the middle before finish().
 */
#include "VornCore/transcripts/AgentStream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>

#include "VornCore/text/TerminalEscapes.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentFeed.h"
#include "VornCore/transcripts/ApiError.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn::AgentStream {
namespace U = UnicodeText;

// Fields without a parameter, such as `change`, `images`, `answer` and `handback`, are filled in
// afterwards by the code that builds the item.
Item::Item(std::string id_, Kind kind_, std::string tag_, std::optional<Date> at_, std::string text_,
           std::optional<std::string> detail_, std::vector<std::string> options_, bool failed_, bool open_)
    : id(std::move(id_)), kind(kind_), tag(std::move(tag_)), at(at_), text(std::move(text_)),
      detail(std::move(detail_)), options(std::move(options_)), failed(failed_), open(open_) {}

std::string clipNote(std::size_t cut) {
    return "\u2026 [+" + std::to_string(cut) + " more characters \u2014 the full message is in the session transcript]";
}

// Escape sequences go first, so they use up none of the room. A text five characters over the
// limit keeps its first maxText characters and gets a note with "+5", so the result can be longer
// than maxText by that note.
std::string clip(std::string_view raw) {
    std::string plain = TerminalEscapes::stripped(raw);
    std::string_view text = plain;
    // A character takes at least one byte, so a text with few enough bytes needs no counting of
    // characters.
    if (text.size() <= maxText) return plain;
    std::size_t count = U::characterCount(text);
    if (count <= maxText) return std::string(text);
    std::string out(U::characterPrefix(text, maxText));
    out += clipNote(count - maxText);
    return out;
}

// Gives the text of a real prompt. Blank text, interruption markers and text that opens with "<",
// as tagged text does, give nothing. The empty check must stay in front, because front() needs a
// character.
std::optional<std::string> hail(std::string_view text) {
    std::string_view trimmed = U::trimWhite(text);
    if (trimmed.empty() || trimmed.front() == '<' || AgentFeed::interruptMarker(trimmed)) return std::nullopt;
    return clip(trimmed);
}

// Takes what stands between the first opening tag and the next closing one, trimmed: "<status>
// completed </status>" gives "completed". A tag that is unclosed, blank or written with attributes
// counts as absent.
std::optional<std::string> tagged(std::string_view text, std::string_view name) {
    std::string open = "<" + std::string(name) + ">";
    std::string close = "</" + std::string(name) + ">";
    std::size_t at = text.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + open.size();
    std::size_t end = text.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view inner = U::trimWhite(text.substr(start, end - start));
    if (inner.empty()) return std::nullopt;
    return std::string(inner);
}

// Blank lines are dropped before counting, so they use up none of the detailLines shown; the last
// line tells how many more were left out. The kept pieces are views into `text`, which must live
// as long as they do.
std::optional<std::string> firstLines(std::string_view raw) {
    std::string text = AgentFeed::shown(raw);
    std::vector<std::string_view> kept;
    for (std::string_view piece : U::splitLineBreaks(text)) {
        piece = U::trimWhiteEnd(piece);
        if (!U::trimSpaces(piece).empty()) kept.push_back(piece);
    }
    if (kept.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < kept.size() && i < detailLines; ++i) {
        if (i) out += '\n';
        out += AgentFeed::cut(kept[i], 200);
    }
    if (kept.size() > detailLines) out += "\n\u2026 " + std::to_string(kept.size() - detailLines) + " more";
    return out;
}

// An image block whose data is an empty string still gives a value, and picturesOf() counts it as
// omitted. No value means that the block is no base64 image.
std::optional<std::string> image(const Json& block) {
    const std::string* type = JsonPick::string(block, "type");
    if (!type || *type != "image") return std::nullopt;
    const Json* source = JsonPick::object(block, "source");
    if (!source) return std::nullopt;
    const std::string* stype = JsonPick::string(*source, "type");
    const std::string* data = JsonPick::string(*source, "data");
    if (!stype || *stype != "base64" || !data) return std::nullopt;
    return *data;
}

Item interrupted(std::string id, std::optional<Date> at) {
    return Item(std::move(id), Kind::cmd, "^C", at, "INTERRUPTED \u2014 the turn was cancelled", std::nullopt, {}, false,
                false);
}

std::string omittedNote(std::size_t count) {
    return count == 1 ? "[image omitted]" : "[" + std::to_string(count) + " images omitted]";
}

// Finds the quoted answer behind the first `"="`: in `"Which color?"="Red"` the match begins at
// the quote that closes the question, and three characters later stands Red. Only text equal to
// one of the options is returned, so an answer in the user's own words gives nothing.
std::optional<std::string> answer(std::string_view text, const std::vector<std::string>& options) {
    std::size_t at = text.find("\"=\"");
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + 3;
    std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view chosen = text.substr(start, end - start);
    for (const auto& o : options)
        if (o == chosen) return o;
    return std::nullopt;
}

namespace {

// Adds the summary of the edits of the turn that starts at `turnStart` in `out`, when it edited more
// than once.
void flush(std::vector<Item>& out, std::size_t turnStart) {
    std::vector<const Item*> edits;
    // Failed edits changed nothing worth counting. The pointers into `out` hold only until it
    // grows, so the push at the end must come after their last use.
    for (std::size_t i = turnStart; i < out.size(); ++i)
        if (out[i].change && !out[i].failed) edits.push_back(&out[i]);
    // A single edit already tells its own numbers.
    if (edits.size() < 2) return;
    std::vector<CodeChange::Change> merged;
    // Holds positions in `merged`, which keeps the files in the order of their first edit.
    std::unordered_map<std::string, std::size_t> byPath;
    for (const Item* e : edits) {
        const auto& c = *e->change;
        auto found = byPath.find(c.path);
        if (found == byPath.end()) {
            byPath.emplace(c.path, merged.size());
            merged.push_back(c);
            continue;
        }
        // A further edit of a known file adds to its numbers and lines. Two edits of one file with
        // +3 −1 and +2 −0 become "Edited 1 file  +5 −1".
        auto& m = merged[found->second];
        m.plus += c.plus;
        m.minus += c.minus;
        m.lines.insert(m.lines.end(), c.lines.begin(), c.lines.end());
        m.wholeFile = m.wholeFile || c.wholeFile;
    }
    long long plus = 0, minus = 0;
    for (const auto& m : merged) {
        plus += m.plus;
        minus += m.minus;
    }
    std::string text = "Edited " + std::to_string(merged.size()) + " file" + (merged.size() == 1 ? "" : "s") + "  +" +
                       std::to_string(plus) + " \u2212" + std::to_string(minus);
    // Id and time come from the last edit, so the summaries of different turns have different ids
    // as long as the edits do.
    Item summary("edits-" + edits.back()->id, Kind::tool, "EDITS", edits.back()->at, std::move(text), std::nullopt,
                 {}, false, false);
    summary.changes = std::move(merged);
    out.push_back(std::move(summary));
}

// Lets toolUse() hold a reference to its input even when the block has none; a static object
// outlives the call.
const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

Item subagentItem(std::string id, std::optional<Date> at, Subagents::Handback h) {
    Item item(std::move(id), Kind::tool, "SUBAGENT", at, "subagent report", std::nullopt, {}, false, false);
    item.handback = std::move(h);
    return item;
}

std::vector<std::string> optionLabels(const Json& question) {
    std::vector<std::string> labels;
    if (const Json* options = JsonPick::objectList(question, "options"))
        for (const auto& o : *options)
            if (const std::string* label = JsonPick::string(o, "label")) labels.push_back(*label);
    return labels;
}

// Folds the rows one by one into the item list; lives only for one call.
class Reducer {
public:
    // Room for about an item a row from the start: the list of a long tail is large, and growing it
    // step by step moved every item several times.
    explicit Reducer(std::size_t rows) { items_.reserve(rows); }

    // Sets the time and the row id before anything else, since the helpers below read them from
    // the members. After that the order of the checks decides what a row is: API error,
    // attachment, hidden or compaction row, then prompt or reply.
    void row(const Row& row) {
        const Json& d = row.d;
        const std::string* type = JsonPick::string(d, "type");
        if (!type) return;
        const std::string* ts = JsonPick::string(d, "timestamp");
        at_ = ts ? IsoDate::parse(*ts) : std::nullopt;
        const std::string* uuid = JsonPick::string(d, "uuid");
        // Falls back to the row number: row 12 without a uuid becomes "l12", and its first block
        // "l12.0".
        rowId_ = "l" + (uuid && !uuid->empty() ? *uuid : std::to_string(row.n));

        // Asked before the row type, so that a row reporting an API error is not taken for a reply
        // that ends the stall.
        if (auto notice = ApiError::fromRow(d)) {
            apiError(*notice);
            return;
        }
        if (*type == "attachment") {
            const Json* attachment = JsonPick::object(d, "attachment");
            const std::string* atype = attachment ? JsonPick::string(*attachment, "type") : nullptr;
            const std::string* prompt = attachment ? JsonPick::string(*attachment, "prompt") : nullptr;
            if (atype && *atype == "queued_command" && prompt)
                if (auto h = Subagents::handback(*prompt)) items_.push_back(subagentItem(rowId_, at_, std::move(*h)));
            return;
        }
        bool user = *type == "user";
        if (!user && *type != "assistant") return;
        // Any assistant row that gets this far ends the stall, even one without a message to show.
        if (!user) endApiError();
        const Json* message = JsonPick::object(d, "message");
        if (!message) return;
        if (user && AgentFeed::metaRow(d)) return;
        if (user && AgentFeed::compactionRow(d)) {
            // Not a prompt and not a new turn: one marker where the conversation was summarized.
            items_.emplace_back(rowId_, Kind::cmd, "COMPACT", at_, "COMPACTED \u2014 the conversation so far was summarized",
                                std::nullopt, std::vector<std::string>{}, false, false);
            return;
        }
        const Json* content = JsonPick::member(*message, "content");
        if (!content) return;
        if (content->is_string()) {
            if (user) userText(content->get_ref<const std::string&>());
            return;
        }
        if (JsonPick::isObjectList(*content)) blocks(*content, user);
    }

    std::vector<Item> finish() {
        // Sorted from highest to lowest, because erasing an item shifts only those behind it: with
        // 3 and 7, erasing 7 first leaves position 3 right. The other remembered positions are
        // stale afterwards and the items are moved out, so this must be the last call.
        std::sort(cleared_.rbegin(), cleared_.rend());
        for (std::size_t position : cleared_) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
        return withEditSummaries(std::move(items_));
    }

private:
    // The agent retries a failed API call: one row tells of the latest failure while it stalls, and
    // the next reply of the agent ends the stall and takes the row away.
    void apiError(const ApiError::Notice& notice) {
        // Puts the row of the failure before on the list for removal, so a series of retries
        // leaves one row. If no reply follows, that row stays.
        endApiError();
        apiError_ = items_.size();
        items_.emplace_back(rowId_, Kind::fault, "ERROR", at_, notice.line, notice.reason, std::vector<std::string>{},
                            false, false);
    }

    void endApiError() {
        // Only noted here, as erasing at once would shift the positions kept in openTools_ and
        // picturesOnly_.
        if (apiError_) cleared_.push_back(*apiError_);
        apiError_.reset();
    }

    // Handles content given as one string; the first form that fits wins. Tagged forms must come
    // before hail(), which rejects text opening with a tag and would drop them.
    void userText(const std::string& content) {
        if (auto h = Subagents::handback(content)) {
            items_.push_back(subagentItem(rowId_, at_, std::move(*h)));
        } else if (auto name = tagged(content, "command-name")) {
            std::string text = *name;
            if (auto args = tagged(content, "command-args")) text += " " + *args;
            items_.emplace_back(rowId_, Kind::cmd, "CMD", at_, std::move(text), std::nullopt,
                                std::vector<std::string>{}, false, false);
        } else if (auto output = tagged(content, "local-command-stdout")) {
            // The output of a local command goes to the nearest command item above it. The first
            // output stays when a second one comes, and without such an item the output is
            // dropped.
            for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
                if (it->kind != Kind::cmd) continue;
                if (!it->detail) it->detail = clip(*output);
                break;
            }
        } else if (AgentFeed::interruptMarker(content)) {
            interruptedHere(rowId_);
        } else if (auto text = hail(content)) {
            addHail(rowId_, std::move(*text));
        }
    }

    // The user interrupted the turn: shown as the lane shows a cancelled turn, with the tool uses
    // that never got their result no longer open.
    void interruptedHere(const std::string& id) {
        items_.push_back(interrupted(id, at_));
        // Goes over all tool uses so far; finished ones are closed already. The entries stay in
        // the table, so a late result can still fill in its item.
        for (const auto& [useId, position] : openTools_) items_[position].open = false;
    }

    void blocks(const Json& content, bool user) {
        // Collected before the loop because a picture may stand behind the text it belongs to.
        Pictures pictures = picturesOf(content);
        bool picturesTaken = false;
        bool textOrResult = false;
        std::size_t j = 0;
        for (const auto& block : content) {
            // Counts every block, also those that give no item, so the number is the block's
            // position in the row.
            std::string blockId = rowId_ + "." + std::to_string(j++);
            const std::string* type = JsonPick::string(block, "type");
            if (!type) continue;
            if (*type == "text") {
                const std::string* text = JsonPick::string(block, "text");
                if (!text) continue;
                textOrResult = true;
                if (user) {
                    if (auto h = Subagents::handback(*text)) {
                        items_.push_back(subagentItem(blockId, at_, std::move(*h)));
                    } else if (AgentFeed::interruptMarker(*text)) {
                        interruptedHere(blockId);
                    } else if (auto t = hail(*text)) {
                        addHail(blockId, std::move(*t));
                        if (!picturesTaken) {
                            // The last item is the prompt in either case: addHail() has just
                            // appended it or joined the text to it. The flag keeps a second text
                            // block from attaching the pictures again.
                            attach(items_.back(), pictures);
                            picturesTaken = true;
                        }
                    }
                } else {
                    std::string t = clip(U::trimWhite(*text));
                    if (!t.empty())
                        items_.emplace_back(blockId, Kind::says, "SAYS", at_, std::move(t), std::nullopt,
                                            std::vector<std::string>{}, false, false);
                }
            } else if (*type == "tool_use") {
                toolUse(block, blockId);
            } else if (*type == "tool_result") {
                textOrResult = true;
                toolResult(block);
            }
        }
        // Only a row with neither text nor tool result is a row of pictures alone. Pictures inside
        // a tool result are not in this list, as toolResult() attaches them to their tool use.
        if (user && !textOrResult && !pictures.empty()) imageRow(std::move(pictures));
    }

    struct Pictures {
        std::vector<std::string> images;
        std::size_t omitted = 0;  // images whose data the tail reader blanked
        bool empty() const { return images.empty() && omitted == 0; }
    };

    static Pictures picturesOf(const Json& content) {
        Pictures pictures;
        for (const auto& block : content) {
            auto p = image(block);
            if (!p) continue;
            if (p->empty()) ++pictures.omitted;
            else pictures.images.push_back(std::move(*p));
        }
        return pictures;
    }

    // Shows the pictures with the item: the images themselves, and a note for the blanked ones (in
    // the text of a prompt, in the detail of a tool use).
    static void attach(Item& item, const Pictures& pictures) {
        item.images.insert(item.images.end(), pictures.images.begin(), pictures.images.end());
        if (pictures.omitted == 0) return;
        // A missing detail is created here. The old text is copied by value_or before emplace
        // replaces it, so it is kept and the note goes on a line of its own.
        std::string& body = item.kind == Kind::hail ? item.text : item.detail.emplace(item.detail.value_or(""));
        if (!body.empty()) body += '\n';
        body += omittedNote(pictures.omitted);
    }

    // The prompt just before, when this row belongs to it: some CLI releases write a prompt with a
    // pasted image as several user rows (text, image only, text) with one time stamp.
    Item* samePrompt(bool untimed) {
        // Only the very last item qualifies, so anything shown in between separates two prompts
        // even when their times are equal.
        if (items_.empty() || items_.back().kind != Kind::hail || items_.back().at != at_) return nullptr;
        // Two missing times compare as equal but prove nothing, so the caller decides: pictures
        // may join an untimed prompt, while a text starts a new one.
        return at_ || untimed ? &items_.back() : nullptr;
    }

    void addHail(const std::string& id, std::string text) {
        if (Item* prompt = samePrompt(false)) {
            // A prompt of pictures alone so far takes the text as its own, as when both came in one row:
            // its placeholder goes, a note of blanked pictures stays after the text.
            const bool picturesOnly = picturesOnly_ == items_.size() - 1;
            // Once text has joined, the prompt is an ordinary one and later text goes to its end.
            picturesOnly_.reset();
            // Text "look" replaces a bare "[image]"; before "[image omitted]" it gives "look" with
            // the note on the next line; any other prompt gets it appended. Each result is clipped
            // again, since two parts within the limit can exceed it together.
            if (picturesOnly && prompt->text == picturePlaceholder) prompt->text = clip(text);
            else if (picturesOnly) prompt->text = clip(text + "\n" + prompt->text);
            else prompt->text = clip(prompt->text + "\n" + text);
            return;
        }
        items_.emplace_back(id, Kind::hail, "HAIL", at_, std::move(text), std::nullopt, std::vector<std::string>{},
                            false, false);
    }

    // A user row of images only belongs to the prompt just before it (when it has the same time stamp,
    // or neither has one); without one, it is a prompt of its own.
    void imageRow(Pictures pictures) {
        if (Item* prompt = samePrompt(true)) {
            attach(*prompt, pictures);
            return;
        }
        items_.emplace_back(rowId_, Kind::hail, "HAIL", at_, "", std::nullopt, std::vector<std::string>{}, false,
                            false);
        attach(items_.back(), pictures);
        // Comes after attach(), which may have written a note of omitted pictures into the text;
        // the placeholder is only for a prompt that would otherwise be empty.
        if (items_.back().text.empty()) items_.back().text = picturePlaceholder;
        picturesOnly_ = items_.size() - 1;
    }

    static constexpr std::string_view picturePlaceholder = "[image]";

    // Adds an item that stays open until its result or an interruption. Whether it is a question
    // depends on the shape of the input, not on the tool's name, and only the first question of
    // the list is shown.
    void toolUse(const Json& block, const std::string& blockId) {
        const std::string* n = JsonPick::string(block, "name");
        std::string name = n ? *n : "TOOL";
        const Json* in = JsonPick::object(block, "input");
        const Json& input = in ? *in : emptyObject();
        const std::string* ownId = JsonPick::string(block, "id");
        // Results name the tool use by its own id. The block id merely gives the item a name when
        // that is missing.
        std::string id = ownId ? *ownId : blockId;
        const Json* questions = JsonPick::objectList(input, "questions");
        const Json* first = questions && !questions->empty() ? &questions->front() : nullptr;
        const std::string* question = first ? JsonPick::string(*first, "question") : nullptr;
        if (question) {
            Item item(id, Kind::ask, "ASK", at_, *question, std::nullopt, optionLabels(*first), false, true);
            item.multi = JsonPick::boolean(*first, "multiSelect").value_or(false);
            items_.push_back(std::move(item));
        } else {
            Item item(id, Kind::tool, AgentFeed::label(name), at_, clip(AgentFeed::toolText(name, input)), std::nullopt,
                      {}, false, true);
            item.change = CodeChange::from(name, input);
            items_.push_back(std::move(item));
        }
        // A position and not a pointer, because the item list may move its items when it grows.
        openTools_[id] = items_.size() - 1;
    }

    // Completes the item of the matching tool use where it stands instead of adding one. A result
    // whose tool use is not among the rows read is ignored.
    void toolResult(const Json& block) {
        const std::string* useId = JsonPick::string(block, "tool_use_id");
        if (!useId) return;
        auto found = openTools_.find(*useId);
        if (found == openTools_.end()) return;
        Item& item = items_[found->second];
        item.open = false;
        const Json* content = JsonPick::member(block, "content");
        auto result = AgentFeed::resultText(content);
        if (JsonPick::boolean(block, "is_error") == std::optional<bool>(true)) item.failed = true;
        // Must come before the pictures are attached, because their note goes into the detail and
        // would be overwritten.
        item.detail = result ? firstLines(*result) : std::nullopt;
        if (content && JsonPick::isObjectList(*content)) attach(item, picturesOf(*content));
        if (item.kind == Kind::ask && result) item.answer = answer(*result, item.options);
    }

    std::vector<Item> items_;
    // From tool use id to item position. Entries are not removed when the result comes, so this
    // also holds finished tool uses.
    std::unordered_map<std::string, std::size_t> openTools_;
    // Position of the error row of the current stall; empty when the agent is not stalled.
    std::optional<std::size_t> apiError_;
    std::optional<std::size_t> picturesOnly_;  // the prompt made of an image-only row, until text joins it
    std::vector<std::size_t> cleared_;  // positions of items taken away at the end
    std::optional<Date> at_;
    std::string rowId_;
};

}  // namespace

// Puts the summary of a turn's edits at the end of that turn, right before the next prompt. Items
// ahead of the first prompt count as a turn too, and the last turn is summed up even when no
// prompt follows.
std::vector<Item> withEditSummaries(std::vector<Item> items) {
    std::vector<Item> out;
    out.reserve(items.size() + 4);
    std::size_t turnStart = 0;
    for (auto& item : items) {
        if (item.kind == Kind::hail) {
            flush(out, turnStart);
            // Read after flush(), which may have added a summary; the new turn begins with the
            // prompt itself.
            turnStart = out.size();
        }
        out.push_back(std::move(item));
    }
    flush(out, turnStart);
    return out;
}

// The limit counts finished items, summaries included, and keeps the newest: of 60 items with a
// limit of 50 the first 10 go. Cutting the rows instead could part a tool result from its use.
std::vector<Item> itemsFromRows(const std::vector<Row>& rows, std::size_t limit) {
    Reducer reducer(rows.size());
    for (const auto& row : rows) reducer.row(row);
    auto items = reducer.finish();
    if (items.size() > limit) items.erase(items.begin(), items.end() - static_cast<std::ptrdiff_t>(limit));
    return items;
}

std::vector<Item> itemsFromJSONL(std::string_view jsonl, std::size_t limit) { return itemsFromRows(rows(jsonl), limit); }

// The latest value of each field wins, so the fields may come from different rows, and a field no
// row names keeps its default.
Meta metaFromRows(const std::vector<Row>& rows) {
    Meta meta;
    for (const auto& row : rows) {
        const Json& d = row.d;
        const std::string* type = JsonPick::string(d, "type");
        if (type && *type == "permission-mode")
            if (const std::string* m = JsonPick::string(d, "permissionMode")) meta.permissionMode = *m;
        // A model name that opens with "<" is passed over, so the one found earlier stays.
        if (const Json* message = JsonPick::object(d, "message"))
            if (const std::string* m = JsonPick::string(*message, "model"); m && !U::startsWith(*m, "<")) meta.model = *m;
        // An empty branch does not wipe out a known one; the effort below follows the same rule.
        if (const std::string* b = JsonPick::string(d, "gitBranch"); b && !b->empty()) meta.branch = *b;
        if (const std::string* v = JsonPick::string(d, "version")) meta.version = *v;
        if (const std::string* c = JsonPick::string(d, "cwd")) meta.cwd = *c;
        if (const std::string* e = JsonPick::string(d, "effort"); e && !e->empty()) meta.effort = *e;
    }
    return meta;
}

Meta metaFromJSONL(std::string_view jsonl) { return metaFromRows(rows(jsonl)); }

// Builds a short name from the parts between dashes: "claude-name-4-1-123456" gives "NAME 4.1".
// The leading "claude" is dropped, the next part is the name, and numbers of at most two
// characters form the version.
std::string modelLabel(std::string_view id) {
    std::string lowered = U::lower(id);
    auto pieces = U::split(lowered, '-', false);
    std::size_t start = !pieces.empty() && pieces.front() == "claude" ? 1 : 0;
    // With nothing behind the leading part, as for "claude" alone, the whole id is shown in
    // capitals.
    if (start >= pieces.size()) return U::upper(id);
    std::string label = U::upper(pieces[start]);
    std::string version;
    for (std::size_t i = start + 1; i < pieces.size(); ++i) {
        std::string_view p = pieces[i];
        // Keeps long numbers, such as a build stamp at the end of the id, out of the version.
        if (U::characterCount(p) > 2) continue;
        bool numeric = true;
        for (std::size_t k = 0; k < p.size() && numeric;) numeric = U::isNumeric(U::next(p, k));
        if (!numeric) continue;
        if (!version.empty()) version += '.';
        version += p;
    }
    if (!version.empty()) label += " " + version;
    return label;
}

}  // namespace vorn::AgentStream
