#pragma once
// Stream items: what the agent tile's transcript view draws (prompts, replies, tool uses with their
// results, questions with options and answers, slash commands, subagent reports, edits summaries),
// made from transcript rows here and from a lane's session events by LaneStream; plus the session's
// meta and the short model label of the chips.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/text/RawValue.h"
#include "VornCore/transcripts/CodeChange.h"
#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Subagents.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {
struct TranscriptRow;
}

namespace vorn::AgentStream {

enum class Kind { hail, says, tool, ask, fault, cmd };
inline constexpr RawCase<Kind> kKindCases[]{{Kind::hail, "hail"}, {Kind::says, "says"}, {Kind::tool, "tool"},
                                           {Kind::ask, "ask"},   {Kind::fault, "fault"}, {Kind::cmd, "cmd"}};
constexpr std::span<const RawCase<Kind>> rawCases(Kind) { return kKindCases; }

struct Item {
    Item() = default;
    Item(std::string id, Kind kind, std::string tag, std::optional<Date> at, std::string text,
         std::optional<std::string> detail, std::vector<std::string> options, bool failed, bool open);

    std::string id;
    Kind kind = Kind::says;
    std::string tag;
    std::optional<Date> at;
    std::string text;
    std::optional<std::string> detail;
    std::vector<std::string> options;
    bool failed = false;
    bool open = false;
    std::optional<std::string> answer;
    bool multi = false;
    std::vector<std::string> images;
    std::optional<std::string> requestId;
    std::vector<std::string> answers;
    std::optional<CodeChange::Change> change;
    std::optional<Subagents::Handback> handback;
    std::vector<CodeChange::Change> changes;
    bool operator==(const Item&) const = default;
};

struct Meta {
    std::optional<std::string> model;
    std::optional<std::string> permissionMode;
    std::optional<std::string> branch;
    std::optional<std::string> version;
    std::optional<std::string> cwd;
    std::optional<std::string> effort;
    bool operator==(const Meta&) const = default;
};

inline constexpr std::size_t maxText = 16000;
inline constexpr std::size_t detailLines = 4;

// Item identifiers: a row's own "uuid" when it has one (so an item keeps its id as the tail window
// moves), else its line number; block items add "." and the block's position.
std::vector<Item> itemsFromRows(const std::vector<TranscriptRow>& rows, std::size_t limit);
std::vector<Item> itemsFromJSONL(std::string_view jsonl, std::size_t limit);
Meta metaFromRows(const std::vector<TranscriptRow>& rows);
Meta metaFromJSONL(std::string_view jsonl);
std::string modelLabel(std::string_view id);

std::string clip(std::string_view text);
// The suffix that `clip` puts after the kept characters when `cut` characters were dropped.
std::string clipNote(std::size_t cut);
std::optional<std::string> hail(std::string_view text);
std::optional<std::string> tagged(std::string_view text, std::string_view name);
std::optional<std::string> firstLines(std::string_view text);
// The base64 data of an image block; empty when the tail reader blanked it.
std::optional<std::string> image(const Json& block);
// The marker of a turn the user interrupted: the lane's cancelled turn, the transcript's interrupt
// marker row.
Item interrupted(std::string id, std::optional<Date> at);
// What an item shows in place of `count` images whose data was blanked.
std::string omittedNote(std::size_t count);
std::optional<std::string> answer(std::string_view text, const std::vector<std::string>& options);
std::vector<Item> withEditSummaries(std::vector<Item> items);

}  // namespace vorn::AgentStream
