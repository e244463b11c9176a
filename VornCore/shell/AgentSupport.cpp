/*
 * Turns the helper's output into rows, names and finished texts, with no input or output of its
 * own. A HelperRun passes through parsedObject; statusAnswer then gives one status object and
 * verbRows a flat list of rows. The status feeds names, menuTitle, statusDialog and doctorRow,
 * while the rows feed anyFailed, repairLine and resultText. No state is kept between calls, so
 * callers pass in the last status and the consent each time. Types are checked before a value is
 * converted, because the JSON library's get throws on a mismatch.
 */
#include "VornCore/shell/AgentSupport.h"

#include <nlohmann/json.hpp>

namespace vorn::AgentSupport {

using json = nlohmann::json;

namespace {

// A missing key, a value of another type and an empty string all come back as "", so a caller
// cannot tell them apart.
std::string stringField(const json& object, const char* key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// A row's value in its plain textual form for the log: strings bare, anything else as JSON.
std::string plain(const json& row, const char* key) {
    // A JSON null reads as "?", the same as a missing key.
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return "?";
    if (it->is_string()) return it->get<std::string>();
    // By default dump throws on text that is not UTF-8; the replace handler keeps a log line from
    // ending in an exception.
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    // The separator goes before every part but the first, so an empty list gives an empty text.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// Width is counted in bytes, which matches columns for the ASCII labels used here. Longer text is
// returned whole, never cut.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A state not listed here gives no label, and statusDialog then leaves that client out. Labels
// must stay within the 15 bytes it pads to, or the names no longer line up.
std::optional<std::string> stateLabel(const std::string& state) {
    if (state == "registered") return "CONNECTED";
    if (state == "stale") return "NEEDS REPAIR";
    if (state == "present") return "NOT CONNECTED";
    if (state == "unwritable") return "CAN'T CONNECT";
    if (state == "manual") return "SET UP IN APP";
    return std::nullopt;
}

json parsedObject(const HelperRun& run) {
    // With exceptions turned off, a parse error gives a discarded value. That and any non-object
    // become a null value, so callers test is_object, and an empty object "{}" still counts as an
    // answer.
    json doc = json::parse(run.output, nullptr, false);
    return !doc.is_discarded() && doc.is_object() ? doc : json();
}

}  // namespace

json statusAnswer(const HelperRun& run) {
    // Output of a run that did not complete is ignored, even if it holds valid JSON.
    if (!run.completed) return json::object();
    json doc = parsedObject(run);
    return doc.is_object() ? doc : json::object();
}

std::vector<json> verbRows(const HelperRun& run) {
    auto failure = [](const std::string& reason) {
        // The outer braces make the vector, the next pair its single object, the inner ones the
        // key and value pairs. With "ok" false, anyFailed reports this row like any other failure.
        return std::vector<json>{{{"id", "helper"}, {"name", "vorn helper"}, {"ok", false}, {"message", reason}}};
    };
    if (!run.completed) return failure(run.failure.empty() ? "the helper did not finish" : run.failure);
    json doc = parsedObject(run);
    if (!doc.is_object()) return failure("the helper printed no JSON object");
    std::vector<json> rows;
    // The pointer refers into doc, so doc must outlive the loop. "clients" wins whenever the key
    // is there: if it is not an array, "results" is not tried.
    const json* list = doc.contains("clients") ? &doc["clients"] : doc.contains("results") ? &doc["results"] : nullptr;
    if (list && list->is_array())
        for (const auto& row : *list)
            if (row.is_object()) rows.push_back(row);
    if (doc.contains("cli_link") && doc["cli_link"].is_object()) {
        // A copy is changed, so the link's own fields such as "ok" and "message" stay, while "id"
        // and "name" are overwritten to make it read like a client's row.
        json row = doc["cli_link"];
        row["id"] = "cli-link";
        row["name"] = "vorn command";
        rows.push_back(row);
    }
    return rows;
}

bool anyFailed(const std::vector<json>& rows) {
    for (const auto& row : rows)
        if (row.contains("ok") && row["ok"].is_boolean() && !row["ok"].get<bool>()) return true;
    return false;
}

std::vector<std::string> names(const std::set<std::string>& states, const json& status) {
    std::vector<std::string> out;
    if (!status.is_object() || !status.contains("clients") || !status["clients"].is_array()) return out;
    for (const auto& client : status["clients"]) {
        if (!client.is_object()) continue;
        if (!states.count(stringField(client, "state"))) continue;
        if (client.contains("name") && client["name"].is_string()) out.push_back(client["name"].get<std::string>());
    }
    return out;
}

std::string repairLine(const std::vector<json>& rows) {
    std::vector<std::string> parts;
    // Fields go through plain, so a row with id "a" and no message is logged as "a=?".
    for (const auto& row : rows) parts.push_back(plain(row, "id") + "=" + plain(row, "message"));
    return "agents: repair \u2014 " + join(parts, ", ");
}

std::string menuTitle(std::optional<bool> consent, const json& last, std::optional<bool> developerTools) {
    std::vector<std::string> notes;
    // An empty optional does not equal true, so a user who was never asked gets the bare title, as
    // does one who said no. With consent, clients A and B in state "present" and the tools off,
    // the notes read "A, B not connected · Developer Tools off".
    if (consent == true) {
        auto present = names({"present"}, last);
        if (!present.empty()) notes.push_back(join(present, ", ") + " not connected");
        // Only a definite false adds the note; an unknown grant stays silent.
        if (developerTools == false) notes.push_back("Developer Tools off");
    }
    if (notes.empty()) return "Agent support\u2026";
    return "Agent support\u2026  (" + join(notes, " \u00b7 ") + ")";
}

std::string questionText(const std::vector<std::string>& names) {
    // The verb and both pronouns follow the number of names. The parameter hides the function of
    // the same name in this body.
    bool one = names.size() == 1;
    return join(names, ", ") + " " + (one ? "is" : "are") + " installed here. Vorn can let " + (one ? "it" : "them") +
           " show you documents in a tiled pane, read your desk, and arrange your windows when you ask \u2014 every "
           "arrange can be undone.\n\nYou can change this any time from VORN \u203a Agent support.";
}

std::string resultText(const std::vector<json>& rows, bool on) {
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string message = stringField(row, "message");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Skipped rows are left out whatever their "ok" says.
        if (message.rfind("skipped", 0) == 0) continue;
        // Only a Boolean true earns the tick. A row without a Boolean "ok" is marked "!", although
        // anyFailed does not count it.
        bool ok = row.contains("ok") && row["ok"].is_boolean() && row["ok"].get<bool>();
        lines.push_back(std::string(ok ? "\u2713" : "!") + "  " + stringField(row, "name") + "  \u2014  " + message);
    }
    std::string text = join(lines, "\n");
    if (on) text += "\n\nRestart any open agent app to pick up the change.";
    return text;
}

StatusDialog statusDialog(const json& status, bool on, std::optional<bool> developerTools) {
    StatusDialog d;
    std::vector<std::string> lines;
    if (status.is_object() && status.contains("clients") && status["clients"].is_array())
        for (const auto& client : status["clients"]) {
            if (!client.is_object()) continue;
            auto label = stateLabel(stringField(client, "state"));
            if (label) lines.push_back(padded(*label, 15) + "  " + stringField(client, "name"));
        }
    // Unknown is not missing: the dialog then shows UNKNOWN but adds neither the extra sentence
    // nor the button.
    bool missing = developerTools == false;
    std::string tool = !developerTools ? "UNKNOWN" : *developerTools ? "ON" : "OFF";
    d.message = on ? "Agent support \u2014 on" : "Agent support \u2014 off";
    d.text = (lines.empty() ? std::string("No AI agent apps found on this Mac.") : join(lines, "\n")) + "\n\n" +
             padded("DEVELOPER TOOL", 15) + "  " + tool +
             "\n\nConnected agents can show you documents in a tiled pane, read your desk, and arrange your windows "
             "when you ask \u2014 every arrange can be undone.";
    if (missing) d.text += " With Vorn in Developer Tools, the builds and tests they run start faster.";
    // The button list varies in length, and "Open Developer Tools…" comes third when support is on
    // but second when it is off. Code that acts on a choice must not assume fixed positions,
    // except that "Close" is last.
    if (on) d.buttons = {"Connect all", "Turn off"};
    else d.buttons = {"Turn on"};
    if (missing) d.buttons.push_back("Open Developer Tools\u2026");
    d.buttons.push_back("Close");
    return d;
}

json doctorRow(std::optional<bool> consent, std::optional<bool> developerTools,
               const std::optional<std::string>& checkedAt, const json& last) {
    json row = json::object();
    row["consent"] = !consent ? "never asked" : *consent ? "on" : "off";
    row["developer_tool"] = !developerTools ? "unknown" : *developerTools ? "on" : "off";
    if (checkedAt) row["checked_at"] = *checkedAt;
    // The "clients" object is written even when empty. It maps id to state, so if an id occurs
    // twice the later state replaces the earlier one.
    json clients = json::object();
    if (last.is_object() && last.contains("clients") && last["clients"].is_array())
        for (const auto& c : last["clients"])
            if (c.is_object() && c.contains("id") && c["id"].is_string() && c.contains("state") && c["state"].is_string())
                clients[c["id"].get<std::string>()] = c["state"];
    row["clients"] = clients;
    // These two values are copied as they came, whatever their JSON type.
    if (last.is_object() && last.contains("cli_link")) row["cli_link"] = last["cli_link"];
    if (last.is_object() && last.contains("helper")) row["helper"] = last["helper"];
    return row;
}

}  // namespace vorn::AgentSupport
