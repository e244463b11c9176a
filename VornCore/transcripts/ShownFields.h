#pragma once
// Reads one transcript line into a JSON object that holds only what the session's readers use:
// the row's own fields they look at, kept whole (the message's content, the attachment, an API
// error and its cause), the message's model, and of the tool's own result record only its
// "interrupted" flag. Everything else on the line (envelope ids, the message's usage, the tool
// result record with whole file contents, fields of newer CLI releases) is checked and read past
// without being stored: building the values of a full parse is most of its cost.
#include <optional>
#include <string_view>

#include "VornCore/transcripts/Json.h"

namespace vorn::ShownFields {

// The line's object with only the shown fields; nothing for exactly the lines a full parse
// (nlohmann's, strict) does not read as one JSON object.
std::optional<Json> parse(std::string_view line);

}  // namespace vorn::ShownFields
