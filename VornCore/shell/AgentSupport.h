#pragma once
// Agent support, the pure side: reading the command-line helper's answers (`agents <verb> --json`),
// the client names in given states, and every text the menu, the log and the dialogs show about it.
// The helper's answers are outside documents: read field by field, anything unexpected is empty.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn::AgentSupport {

inline constexpr const char* consentKey = "vorn.agents.enabled";
inline constexpr const char* developerToolsPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_DevTools";
inline constexpr const char* developerToolService = "kTCCServiceDeveloperTool";

// One run of the helper as the application saw it.
struct HelperRun {
    bool completed = false;  // started, exited 0 within its time
    std::string output;      // standard output
    std::string failure;     // why not completed: "cannot start …", "timed out …", "exited 2"
};

// The status answer: the output's JSON object, else an empty object.
nlohmann::json statusAnswer(const HelperRun& run);
// The result rows of a verb: "clients" (else "results") objects, plus the "cli_link" row. A helper
// that did not complete, or printed no JSON object, gives one failure row naming the reason.
std::vector<nlohmann::json> verbRows(const HelperRun& run);
// Some row has "ok" false (a row without a Boolean "ok" does not count).
bool anyFailed(const std::vector<nlohmann::json>& rows);

// Names of clients whose "state" is in `states`, in answer order; clients without a string name skipped.
std::vector<std::string> names(const std::set<std::string>& states, const nlohmann::json& status);

// "agents: repair — id=message, …".
std::string repairLine(const std::vector<nlohmann::json>& rows);
// The status menu entry's title. `developerTools`: granted, not granted, or none when it cannot be checked.
std::string menuTitle(std::optional<bool> consent, const nlohmann::json& last, std::optional<bool> developerTools);
// The one-time question's text.
std::string questionText(const std::vector<std::string>& names);
// The results dialog's text.
std::string resultText(const std::vector<nlohmann::json>& rows, bool on);

struct StatusDialog {
    std::string message;
    std::string text;
    std::vector<std::string> buttons;
};
StatusDialog statusDialog(const nlohmann::json& status, bool on, std::optional<bool> developerTools);

// The doctor report's "agents" row. `checkedAt`: ISO 8601 text of the last answer, none before it.
nlohmann::json doctorRow(std::optional<bool> consent, std::optional<bool> developerTools,
                         const std::optional<std::string>& checkedAt, const nlohmann::json& last);

}  // namespace vorn::AgentSupport
