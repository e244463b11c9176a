/*
 * Turns a JSON request into actions on the innermost waiting alert and answers with a description
 * of it. The checks run in a fixed order: an alert must be waiting, then text is typed, then a
 * title is pressed, and the first failure returns an error. Text already typed stays in its field
 * when the press that follows fails.
 */
#include "Platform/ui/AlertDriverCommand.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/DriverCommands.h"
#include "Platform/ui/Alert.h"

namespace vorn::AlertDriverCommand {

using json = nlohmann::json;

namespace {

// Fields are listed in the order textFields() gives, so a position in this array is the number to
// send as "field".
json describe(const Alert& alert) {
    json fields = json::array();
    for (const TextField* field : alert.textFields())
        fields.push_back({{"placeholder", field->placeholderString}, {"text", field->stringValue()}});
    json boxes = json::array();
    for (const Button* box : alert.checkBoxes()) boxes.push_back({{"title", box->title}, {"on", box->state == ControlState::on}});
    json buttons = json::array();
    for (const auto& button : alert.buttons()) buttons.push_back(button->title);
    return {{"message", alert.messageText},
            {"informative", alert.informativeText},
            {"fields", fields},
            {"checkboxes", boxes},
            {"buttons", buttons}};
}

}  // namespace

Result<json, std::string> run(const json& request) {
    Alert* alert = Alert::waiting();
    const bool typing = request.contains("type"), pressing = request.contains("press");
    // Without an alert, a plain query succeeds with null, while a request to act on one is an
    // error.
    if (!alert) {
        if (typing || pressing) return unexpected(std::string("no alert is shown"));
        return json{{"alert", nullptr}};
    }
    if (typing) {
        if (!request["type"].is_string()) return unexpected(std::string("type must be a text"));
        size_t index = 0;
        if (request.contains("field")) {
            // Rejects -1, 1.5 and "1"; the index can then be read as size_t without wrapping
            // round.
            if (!request["field"].is_number_unsigned()) return unexpected(std::string("field must be a field number"));
            index = request["field"].get<size_t>();
        }
        auto fields = alert->textFields();
        if (index >= fields.size()) return unexpected("the alert has no field " + std::to_string(index));
        fields[index]->setStringValue(request["type"].get<std::string>());
    }
    if (pressing) {
        if (!request["press"].is_string()) return unexpected(std::string("press must be a button title"));
        const std::string title = request["press"].get<std::string>();
        // A button answers the alert, which goes once this request is handled and its loop turn ends.
        if (!alert->press(title)) return unexpected("the alert has no button or check box \"" + title + "\"");
        // Described after the press, so a check box shows its new state. The alert still exists
        // here because its button only stored the answer.
        return json{{"alert", describe(*alert)}, {"pressed", title}};
    }
    return json{{"alert", describe(*alert)}};
}

void install(DriverCommands& driver) { driver.addCommand("alert", run); }

}  // namespace vorn::AlertDriverCommand
