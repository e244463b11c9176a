#pragma once
// What the pasteboard's types are called on X selections (targets) and how their bytes change on the
// way: text as UTF8_STRING (and Latin-1 STRING for old programs), file URLs as text/uri-list, PNG
// pictures as image/png.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::SelectionTargets {

// The targets offered for a pasteboard holding `kitTypes` (besides TARGETS and TIMESTAMP), best first.
std::vector<std::string> offered(const std::vector<std::string>& kitTypes);

// The answer to a request for `target`: its X type and bytes, made from the pasteboard's data of a
// kit type (`data`); none when the pasteboard holds nothing for it.
struct Reply {
    std::string type;
    std::string bytes;
};
std::optional<Reply> reply(const std::string& target,
                           const std::function<std::optional<std::string>(const std::string& kitType)>& data);

// Of the targets another program offers, those worth asking for, best first, one per kit type.
std::vector<std::string> wanted(const std::vector<std::string>& offeredTargets);
// The kit types the bytes of `target` may become, before they are read (a uri-list names files or,
// without any, a URL).
std::vector<std::string> kitTypes(const std::string& target);
// What the bytes of `target` become on the pasteboard: the kit type and its data. Refuses a target
// it does not take and bytes that are not what the target says (a broken uri-list).
Result<std::pair<std::string, std::string>, std::string> item(const std::string& target, std::string_view bytes);

// Latin-1 (STRING) and UTF-8; characters Latin-1 lacks become '?', bytes that are not UTF-8 too.
std::string latin1FromUtf8(std::string_view utf8);
std::string utf8FromLatin1(std::string_view latin1);

}  // namespace vorn::SelectionTargets
