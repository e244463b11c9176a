#pragma once
// What to do with the desk-reading tool's answer to a find (run the one match, offer a setting's
// values, send the user to Settings, offer a short pick list, or nothing), and the one line a run's
// answer comes down to. Pure; an answer that does not read gives `none` or "no answer from kesp".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

struct KespPlan {
    // One record of the tool; a field of the wrong JSON type counts as missing.
    struct Row {
        std::string id;
        std::string label = "?";
        std::string kind;
        std::string authority;
        std::optional<std::string> latency;
        bool irreversible = true;
        // The "args" object's values in ascending key order, as plain text.
        std::vector<std::string> args;

        static Row from(const nlohmann::json& result);
        bool operator==(const Row&) const = default;
    };

    enum class Case { runNow, choose, settings, pick, none };
    Case kind = Case::none;
    std::vector<Row> rows;            // runNow, choose, settings: one; pick: one to three
    std::vector<std::string> values;  // choose: two to four

    using Describe = std::function<std::optional<nlohmann::json>(const std::string& id)>;
    static KespPlan plan(std::string_view findJSON, const Describe& describe);
    static std::optional<Row> also(std::string_view findJSON);
    static std::optional<std::string> fixCommand(std::string_view runJSON);
    static std::string summary(std::string_view runJSON);
    // A list of parameter objects, or a string holding one as JSON; else none.
    static std::optional<std::vector<nlohmann::json>> parseParams(const nlohmann::json* value);

    static KespPlan none() { return {}; }
    bool operator==(const KespPlan&) const = default;
};

}  // namespace vorn
