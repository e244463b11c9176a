#pragma once
// A short feed of what happened in an agent transcript (one tagged line per prompt, reply, tool use
// and failed result), the session title, the tool use still waiting, and the one-line functions that
// every transcript reader shares: a tool's tag word and summary, a text's first line, a result's text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {
struct TranscriptRow;
}

namespace vorn::AgentFeed {

struct Entry {
    std::optional<Date> at;
    std::string tag;
    std::string text;
    bool operator==(const Entry&) const = default;
};

struct Feed {
    std::optional<std::string> title;
    std::vector<Entry> entries;
};

Feed entriesFromRows(const std::vector<TranscriptRow>& rows, std::size_t limit);
Feed entriesFromJSONL(std::string_view jsonl, std::size_t limit);
// The session's title: the last "ai-title" row's, or the last "summary" row's whose "leafUuid" names
// a row of `rows` (older CLIs' titles; a summary of another session's conversation names none).
std::optional<std::string> title(const std::vector<TranscriptRow>& rows);
// The title of a transcript read only at its two ends: its first rows and its last ones, taken as one
// run, head before tail (a row in both counts as either). Older CLIs wrote their summary rows at the
// top of a file, beyond the reach of a tail read.
std::optional<std::string> title(const std::vector<TranscriptRow>& head, const std::vector<TranscriptRow>& tail);
std::optional<Entry> pending(std::string_view jsonl);

// A tool's label: the tag word of a tool the readers know, else its name split into words at its
// capitals (and at "_", "-", "."), upper-cased: TodoWrite is TODO WRITE, command_execution COMMAND
// EXECUTION.
std::string label(std::string_view toolName);
// As many whole words of `label` from its start as `fits` takes; when not even the first word fits,
// as many of its characters as fit (at least one).
std::string fitWords(std::string_view label, const std::function<bool(std::string_view)>& fits);
// The feed's tag of a tool: its label cut to fit the feed's tag column of 10 characters.
inline constexpr std::size_t tagCharacters = 10;
std::string tag(std::string_view toolName);
// What a tool use does, in a few words: claude's tools by their inputs, codex's tool items (under
// both the app server's and the exec output's names) by command, changed paths or server and tool;
// any other tool by the first line of its input's main text (see `inputText`), else by its name.
std::string summary(std::string_view toolName, const Json& input);
// The main text of a tool's input: for TodoWrite its items, one a line after the mark of its state
// (✓ done, ▸ under way, ○ still to do); for others the first of the members that say what the call
// is about (a plan, a summary, a description, a message, a prompt, …) that holds text.
std::optional<std::string> inputText(std::string_view toolName, const Json& input);
// What a tool row of the transcript view shows: the summary of a tool the readers have a form for,
// else its input's main text whole (a plan, a to-do list), else its name.
std::string toolText(std::string_view toolName, const Json& input);
// The first line of the text as it is shown (see `shown`), cut to 160 characters.
std::optional<std::string> firstLine(std::optional<std::string_view> text);
// A tool result's content: the text itself, or the "text" of the first block that has one.
std::optional<std::string> resultText(const Json* content);
// A text as it is shown: without terminal escape sequences, and with the <tool_use_error> markup
// claude wraps around a refused tool call taken away from its content.
std::string shown(std::string_view text);

// Rows the CLI writes itself into the user's side of the transcript. A meta row (expanded slash
// commands and skills, the local-command caveat) is no prompt; a compaction summary is no prompt
// either, but marks where the conversation was compacted.
bool metaRow(const Json& row);
bool compactionRow(const Json& row);
// The marker the CLI writes as the user's text when the user interrupts a turn or a tool use.
bool interruptMarker(std::string_view text);

// A line cut to at most `max` characters: longer ones keep max - 1 characters and end in "…".
std::string cut(std::string_view line, std::size_t max);

}  // namespace vorn::AgentFeed
