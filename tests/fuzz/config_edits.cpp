// libFuzzer target for the configuration writers: line surgery on any text never crashes, splitting
// and joining lines gives the text back, and setting a plain key in a section that is a table (or not
// there yet) leaves a file the reader accepted readable. (Where the section is an array of tables
// the result may not read; the configuration service refuses to save such an edit.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VornCore/config/ConfigEdits.h"
#include "VornCore/config/TOML.h"

namespace {

// Reads two pieces of text from the front of the input, each up to a NUL byte.
std::string take(std::string_view& rest) {
    size_t nul = rest.find('\0');
    std::string out(rest.substr(0, nul));
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string section = take(rest);
    const std::string key = take(rest);
    const std::string_view text = rest;

    if (ConfigEdits::joinLines(ConfigEdits::splitLines(text)) != text) std::abort();
    (void)ConfigEdits::keyOf(text.substr(0, text.find('\n')));

    const auto before = TOML::parse(text);
    const bool plainName = !section.empty() && !key.empty() && section != "theme" &&
                           section.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos &&
                           key.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    bool tableOrNew = false;
    if (before) {
        auto it = before->find(section);
        tableOrNew = it == before->end() || it->second.tbl() != nullptr;
    }
    std::string set = ConfigEdits::setKey(text, section, key, "1");
    if (tableOrNew && plainName && !TOML::parse(set)) std::abort();
    (void)ConfigEdits::removeBlocks(text, "[[rule]]", "bundle", key);
    (void)ConfigEdits::appendPanel(text, "\"" + key + "\"", "\"https://example.com\"");
    (void)ConfigEdits::setRule(text, key, "\"" + key + "\"", "\"float\"");
    return 0;
}
