// Agent support: the launch-time repair and question, turning support on or off, the status dialog
// behind the menu entry, Developer Tools, and the doctor row. The helper runs on the agents queue
// with a time-out; the dialogs open on the main thread once its answer is back.
#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/StackView.h"
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/base/Log.h"

namespace vorn {

using json = nlohmann::json;

namespace {

std::string isoTime(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace

std::optional<bool> AppDelegate::agentConsent() const { return UserDefaults::standard().boolValue(AgentSupport::consentKey); }

std::vector<json> AppDelegate::agents(const std::string& verb) const {
    if (!services_.agentHelper) return AgentSupport::verbRows({false, "", "the helper is not available"});
    return AgentSupport::verbRows(services_.agentHelper->run(verb));
}

json AppDelegate::agentStatus() const {
    if (!services_.agentHelper) return json::object();
    return AgentSupport::statusAnswer(services_.agentHelper->run("status"));
}

void AppDelegate::storeAgentStatus(const json& status) {
    if (!status.is_object() || status.empty()) return;
    agentLast() = status;
    agentCheckedAt = loop_.clock().wallNow();
}

void AppDelegate::agentSupportOnLaunch() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto helper = services_.agentHelper;
    std::optional<bool> consent = agentConsent();
    struct Outcome {
        json status;
        bool known = false;
    };
    agentQueue_->async(
        std::function<Outcome()>([helper, consent] {
            auto statusOf = [&] {
                return helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
            };
            Outcome out;
            out.status = statusOf();
            out.known = !AgentSupport::names({"registered", "stale"}, out.status).empty();
            if (consent == true || (!consent && out.known)) {
                auto rows = helper ? AgentSupport::verbRows(helper->run("repair"))
                                   : AgentSupport::verbRows({false, "", "the helper is not available"});
                Log::info(AgentSupport::repairLine(rows));
                json again = statusOf();
                out.status = again;
            }
            return out;
        }),
        std::function<void(Outcome)>([weak](Outcome out) {
            auto self = weak.lock();
            if (!self) return;
            if (!self->agentConsent() && out.known) UserDefaults::standard().setBool(AgentSupport::consentKey, true);
            self->storeAgentStatus(out.status);
            auto found = AgentSupport::names({"present", "registered", "stale", "unwritable"}, self->agentLast());
            if (!self->agentConsent() && !found.empty() && !self->askedAgentsThisLaunch_) {
                self->askedAgentsThisLaunch_ = true;
                self->askAgentSupport(found);
            }
            self->rebuildMenu();
        }));
}

void AppDelegate::askAgentSupport(const std::vector<std::string>& names) {
    if (services_.activate) services_.activate();
    Alert alert;
    alert.messageText = "AI agents on this Mac";
    alert.informativeText = AgentSupport::questionText(names);
    auto allow = Button::checkbox("Let AI agents on this Mac use Vorn");
    allow->state = ControlState::on;
    auto tools = Button::checkbox("Also open Developer Tools, so agents' builds and tests start faster");
    tools->state = ControlState::on;
    bool showTools = services_.developerTools && services_.developerTools() == false;
    if (showTools) {
        // A check box is as wide as its title plus the box and its gap.
        auto fit = [](Button& box) {
            double w = AttributedString(box.title, TextAttributes(Font::system(13))).width() + 22;
            box.setFrameSize(CGSize(w, 18));
        };
        fit(*allow);
        fit(*tools);
        double width = std::max(allow->frame().size.width, tools->frame().size.width);
        double height = allow->frame().size.height + tools->frame().size.height + 6;
        auto stack = std::make_shared<StackView>(CGRect(0, 0, width, height), StackOrientation::vertical);
        stack->spacing = 6;
        stack->addArrangedSubview(allow);
        stack->addArrangedSubview(tools);
        alert.accessoryView = stack;
    } else {
        alert.accessoryView = allow;
    }
    alert.addButton("Continue");
    // Unanswered (the application quit while it waited), nothing is stored.
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    bool on = allow->state == ControlState::on;
    setAgentSupport(on, false);
    if (showTools && on && tools->state == ControlState::on) openDeveloperTools();
}

void AppDelegate::setAgentSupport(bool on, bool reportAlways) {
    // The choice is stored as given (not always as on).
    UserDefaults::standard().setBool(AgentSupport::consentKey, on);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto helper = services_.agentHelper;
    struct Outcome {
        std::vector<json> rows;
        json status;
    };
    agentQueue_->async(
        std::function<Outcome()>([helper, on] {
            Outcome out;
            out.rows = helper ? AgentSupport::verbRows(helper->run(on ? "install" : "uninstall"))
                              : AgentSupport::verbRows({false, "", "the helper is not available"});
            out.status = helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
            return out;
        }),
        std::function<void(Outcome)>([weak, on, reportAlways](Outcome out) {
            auto self = weak.lock();
            if (!self) return;
            self->storeAgentStatus(out.status);
            self->rebuildMenu();
            bool failed = AgentSupport::anyFailed(out.rows);
            Log::info(std::string(on ? "agents: on" : "agents: off") + (failed ? " \u2014 with failures" : ""));
            if (reportAlways || failed) self->showAgentResult(out.rows, on);
        }));
}

void AppDelegate::showAgentResult(const std::vector<json>& rows, bool on) {
    Alert alert;
    alert.messageText = on ? "Agent support \u2014 on" : "Agent support \u2014 off";
    alert.informativeText = AgentSupport::resultText(rows, on);
    alert.addButton("OK");
    alert.runModal();
}

void AppDelegate::agentSupportAction() {
    if (services_.activate) services_.activate();
    // The helper may hang: it runs on the agents queue with its time-out, and the dialog opens when
    // the answer is back, while the main loop keeps serving.
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto helper = services_.agentHelper;
    agentQueue_->async(std::function<json()>([helper] {
                           return helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
                       }),
                       std::function<void(json)>([weak](json status) {
                           auto self = weak.lock();
                           if (!self) return;
                           self->storeAgentStatus(status);
                           bool on = self->agentConsent() == true;
                           std::optional<bool> tools =
                               self->services_.developerTools ? self->services_.developerTools() : std::nullopt;
                           auto dialog = AgentSupport::statusDialog(status, on, tools);
                           Alert alert;
                           alert.messageText = dialog.message;
                           alert.informativeText = dialog.text;
                           for (const auto& b : dialog.buttons) alert.addButton(b);
                           ModalResponse answer = alert.runModal();
                           size_t index = static_cast<size_t>(answer - ModalResponseValue::alertFirstButtonReturn);
                           if (answer < ModalResponseValue::alertFirstButtonReturn || index >= dialog.buttons.size()) return;
                           const std::string& chosen = dialog.buttons[index];
                           if (chosen == "Turn on" || chosen == "Connect all") self->setAgentSupport(true, true);
                           else if (chosen == "Turn off") self->setAgentSupport(false, true);
                           else if (chosen == "Open Developer Tools\u2026") self->openDeveloperTools();
                       }));
}

void AppDelegate::openDeveloperTools() {
    if (services_.openURL) services_.openURL(AgentSupport::developerToolsPane);
    Alert alert;
    alert.messageText = "Add Vorn to Developer Tools";
    alert.informativeText =
        "In the System Settings window that just opened (Privacy & Security \u203a Developer Tools), click +, choose Vorn "
        "from Applications, and turn it on. Then quit and reopen Vorn.\n\nIf there is no Developer Tools entry, this "
        "Mac has no developer tools yet. Install Xcode or its Command Line Tools first.";
    alert.addButton("OK");
    alert.runModal();
}

json AppDelegate::agentDoctorRow() const {
    std::optional<bool> tools = services_.developerTools ? services_.developerTools() : std::nullopt;
    std::optional<std::string> checked;
    if (agentCheckedAt) checked = isoTime(*agentCheckedAt);
    return AgentSupport::doctorRow(agentConsent(), tools, checked, *agentLast_);
}

}  // namespace vorn
