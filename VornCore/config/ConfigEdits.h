#pragma once
// Line surgery on the configuration file's text: the application changes a setting by replacing or
// inserting single lines, so the user's comments, order and unrelated lines survive. Pure: the
// configuration service reads and writes the file and decides whether an edit may be saved.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ConfigEdits {

// The text split at line feeds (a final line feed gives a last empty line) and joined back.
std::vector<std::string> splitLines(std::string_view text);
std::string joinLines(const std::vector<std::string>& lines);

// The key a line assigns, read the way the reader reads it (comment removed, blanks and quotes
// trimmed); empty for headers, comments, blank lines and lines without "=".
std::string keyOf(std::string_view line);

// Sets `key` = `raw` (the value's TOML text) in the first "[section]": replaces the first line that
// assigns the key there, or inserts the line right after the header; without such a header, appends
// an empty line, the header and the key line. A file that keeps its theme as a root `theme = "…"`
// gets that root line rewritten for [theme] name instead, since a [theme] table beside it could not
// be read.
std::string setKey(std::string_view text, const std::string& section, const std::string& key, const std::string& raw);

// Drops every block under `header` ("[[rule]]", "[[panel]]") whose `key` line holds the string
// `value`. A block runs from its header to its last key line before the next header; comment and
// blank lines after its last key line stay.
std::string removeBlocks(std::string_view text, const std::string& header, const std::string& key,
                         const std::string& value);

// Appends a [[panel]] block; name and url are the values' quoted forms.
std::string appendPanel(std::string_view text, const std::string& quotedName, const std::string& quotedUrl);

// Replaces every rule for the bundle by one rule at the end of the file; quoted forms as above.
std::string setRule(std::string_view text, const std::string& bundle, const std::string& quotedBundle,
                    const std::string& quotedAction);

}  // namespace vorn::ConfigEdits
