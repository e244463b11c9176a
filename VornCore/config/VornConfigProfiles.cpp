// Profiles: "[[profile]]" sections whose inline tables overlay other sections on the machines their
// "match" table describes. Later matching profiles win over earlier ones; every profile wins over
// the plain sections.
#include "VornCore/config/TOML.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/text/TextFolding.h"

namespace vorn {

// Works on a copy, so neither argument changes. A base "gaps" of inner 9 and outer 18 overlaid
// with inner 4 gives inner 4 and outer 18.
TOMLTable VornConfig::merged(const TOMLTable& base, const TOMLTable& overlay) {
    TOMLTable out = base;
    for (const auto& [key, value] : overlay) {
        auto it = out.find(key);
        if (it != out.end() && it->second.tbl() && value.tbl()) {
            it->second = TOMLValue::ofTable(merged(*it->second.tbl(), *value.tbl()));
        } else {
            out[key] = value;
        }
    }
    return out;
}

// The conditions are joined by "and", and a condition that is absent is not checked. A missing or
// empty match table never holds, and a listed condition of the wrong type fails the match.
bool VornConfig::matches(const TOMLValue* match, const ConfigEnv& env) {
    const TOMLTable* table = match ? match->tbl() : nullptr;
    if (!table || table->empty()) return false;
    if (auto it = table->find("local_host_name"); it != table->end()) {
        auto name = it->second.str();
        if (!name || !UnicodeText::equalIgnoringCase(*name, env.localHostName)) return false;
    }
    if (auto it = table->find("model"); it != table->end()) {
        auto model = it->second.str();
        if (!model) return false;
        // A trailing star makes it a prefix test: "Mac14*" holds for "Mac14,2", and "*" alone for
        // any model. Without the star the whole text must be equal, case included.
        if (!model->empty() && model->back() == '*') {
            std::string_view prefix(model->data(), model->size() - 1);
            if (std::string_view(env.model).substr(0, prefix.size()) != prefix) return false;
        } else if (*model != env.model) {
            return false;
        }
    }
    if (auto it = table->find("display_count"); it != table->end()) {
        auto count = it->second.integer();
        if (!count || *count != env.displayCount) return false;
    }
    if (auto it = table->find("displays"); it != table->end()) {
        auto keys = it->second.strArray();
        if (!keys) return false;
        // Every listed display must be present, but the machine may have others too. An empty list
        // demands nothing.
        for (const auto& key : *keys) {
            bool present = false;
            for (const auto& d : env.displays) present = present || d == key;
            if (!present) return false;
        }
    }
    return true;
}

Result<VornConfig, ConfigError> VornConfig::resolve(std::string_view text, const ConfigEnv& env) {
    auto parsed = TOML::parse(text);
    if (!parsed) return unexpected(parsed.error());
    TOMLTable root = std::move(*parsed);
    auto profiles = root.find("profile");
    if (profiles != root.end() && profiles->second.arr()) {
        // The list is copied because root is replaced inside the loop, which would leave
        // references into it dangling.
        TOMLArray list = *profiles->second.arr();
        for (auto& element : list) {
            TOMLTable* table = element.tbl();
            if (!table) continue;
            auto match = table->find("match");
            if (!matches(match == table->end() ? nullptr : &match->second, env)) continue;
            // The iterator is valid here, since matches() refuses a null match. The key goes so
            // that it is not merged into root as a section.
            table->erase(match);
            root = merged(root, *table);
        }
        root.erase("profile");
    }
    // Mapping comes last, so values in a profile that does not match are never checked.
    return map(root);
}

}  // namespace vorn
