// Agent support: the launch-time repair and question, turning support on or off, the status dialog
// behind the menu entry, Developer Tools, and the doctor row. The helper runs on the agents queue
// with a time-out; the dialogs open on the main thread once its answer is back.
#include "Vorn/shell/AgentSupportFlow.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/StackView.h"
#include "Vorn/base/Log.h"
#include "VornCore/shell/AgentSupport.h"

namespace vorn {

using json = nlohmann::json;

namespace {

// UTC, as the literal Z promises: zero seconds gives 1970-01-01T00:00:00Z. That is 20 characters,
// well within the buffer.
std::string isoTime(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace

// The last status starts as an empty object, so last() and doctorRow can dereference it before the
// helper has ever answered.
AgentSupportFlow::AgentSupportFlow(ShellServices& services, RunLoop& loop, std::function<void()> menuChanged)
    : services(services),
      loop(loop),
      menuChanged(std::move(menuChanged)),
      last_(std::make_unique<json>(json::object())),
      queue_(std::make_unique<SerialQueue>("vorn.shell.agents", loop)) {}

// The queue goes first, while the members its work may still concern are alive.
AgentSupportFlow::~AgentSupportFlow() { queue_.reset(); }

json& AgentSupportFlow::last() { return *last_; }

// Three states matter to the callers: yes, no, and empty for a question never answered. Only the
// empty one lets onLaunch ask.
std::optional<bool> AgentSupportFlow::consent() const { return UserDefaults::standard().boolValue(AgentSupport::consentKey); }

void AgentSupportFlow::store(const json& status) {
    // An empty or malformed answer, such as the one used when there is no helper, leaves the
    // earlier status and its time in place.
    if (!status.is_object() || status.empty()) return;
    last() = status;
    checkedAt = loop.clock().wallNow();
}

// Reads the status and repairs where allowed on the queue, then settles consent back on the loop.
// With no stored choice, a "registered" or "stale" agent leads to a repair and a stored yes
// without a question; one that is only "present" leads to the question and no repair. A stored no
// gets the status read and nothing more.
void AgentSupportFlow::onLaunch() {
    std::weak_ptr<AgentSupportFlow> weak = weak_from_this();
    // The helper and the consent are copied out, so the work on the queue never touches this
    // object; the weak pointer covers its going away before the answer arrives.
    auto helper = services.agentHelper;
    std::optional<bool> consent = this->consent();
    struct Outcome {
        json status;
        bool known = false;
    };
    queue_->async(
        std::function<Outcome()>([helper, consent] {
            auto statusOf = [&] {
                return helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
            };
            Outcome out;
            out.status = statusOf();
            // Taken before the repair, so it tells whether agents were already set up when the
            // application started.
            out.known = !AgentSupport::names({"registered", "stale"}, out.status).empty();
            if (consent == true || (!consent && out.known)) {
                auto rows = helper ? AgentSupport::verbRows(helper->run("repair"))
                                   : AgentSupport::verbRows({false, "", "the helper is not available"});
                Log::info(AgentSupport::repairLine(rows));
                // The repair may have changed the registrations, so the status is read again
                // before it is stored.
                json again = statusOf();
                out.status = again;
            }
            return out;
        }),
        std::function<void(Outcome)>([weak](Outcome out) {
            auto self = weak.lock();
            if (!self) return;
            // Consent is read afresh, because the user may have chosen while the helper was
            // running; that choice is not overwritten.
            if (!self->consent() && out.known) UserDefaults::standard().setBool(AgentSupport::consentKey, true);
            self->store(out.status);
            auto found = AgentSupport::names({"present", "registered", "stale", "unwritable"}, self->last());
            if (!self->consent() && !found.empty() && !self->askedThisLaunch_) {
                // Set before the dialog opens, so another launch check finishing while it is up
                // finds the question already asked.
                self->askedThisLaunch_ = true;
                self->ask(found);
            }
            if (self->menuChanged) self->menuChanged();
        }));
}

// Both boxes start ticked, so pressing Continue at once means yes. Continue with the first box
// cleared stores a no, which stops the question on later launches.
void AgentSupportFlow::ask(const std::vector<std::string>& names) {
    if (services.activate) services.activate();
    Alert alert;
    alert.messageText = "AI agents on this Mac";
    alert.informativeText = AgentSupport::questionText(names);
    auto allow = Button::checkbox("Let AI agents on this Mac use Vorn");
    allow->state = ControlState::on;
    auto tools = Button::checkbox("Also open Developer Tools, so agents' builds and tests start faster");
    tools->state = ControlState::on;
    // The second box is offered only on a definite false. An unknown state is an empty optional,
    // which does not equal false.
    bool showTools = services.developerTools && services.developerTools() == false;
    if (showTools) {
        // A check box is as wide as its title plus the box and its gap.
        auto fit = [](Button& box) {
            double w = AttributedString(box.title, TextAttributes(Font::system(13))).width() + 22;
            box.setFrameSize(CGSize(w, 18));
        };
        fit(*allow);
        fit(*tools);
        // The container is given its size outright: two boxes of 18 and a gap of 6 make 42 points,
        // as wide as the wider box.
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
    set(on, false);
    // The tools box counts only together with consent; ticked on its own it opens nothing.
    if (showTools && on && tools->state == ControlState::on) openDeveloperTools();
}

// Stores the choice, has the helper carry it out, then refreshes status and menu. The question
// passes false for reportAlways and so stays quiet unless something failed; the status dialog
// passes true and always shows the outcome.
void AgentSupportFlow::set(bool on, bool reportAlways) {
    // The choice is stored as given (not always as on).
    UserDefaults::standard().setBool(AgentSupport::consentKey, on);
    std::weak_ptr<AgentSupportFlow> weak = weak_from_this();
    auto helper = services.agentHelper;
    struct Outcome {
        std::vector<json> rows;
        json status;
    };
    queue_->async(
        std::function<Outcome()>([helper, on] {
            Outcome out;
            // A missing helper is turned into a failure row, so it goes through the same reporting
            // as a helper that ran and failed.
            out.rows = helper ? AgentSupport::verbRows(helper->run(on ? "install" : "uninstall"))
                              : AgentSupport::verbRows({false, "", "the helper is not available"});
            out.status = helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
            return out;
        }),
        std::function<void(Outcome)>([weak, on, reportAlways](Outcome out) {
            auto self = weak.lock();
            if (!self) return;
            self->store(out.status);
            if (self->menuChanged) self->menuChanged();
            bool failed = AgentSupport::anyFailed(out.rows);
            Log::info(std::string(on ? "agents: on" : "agents: off") + (failed ? " \u2014 with failures" : ""));
            if (reportAlways || failed) self->showResult(out.rows, on);
        }));
}

void AgentSupportFlow::showResult(const std::vector<json>& rows, bool on) {
    Alert alert;
    alert.messageText = on ? "Agent support \u2014 on" : "Agent support \u2014 off";
    alert.informativeText = AgentSupport::resultText(rows, on);
    alert.addButton("OK");
    alert.runModal();
}

void AgentSupportFlow::action() {
    if (services.activate) services.activate();
    // The helper may hang: it runs on the agents queue with its time-out, and the dialog opens when
    // the answer is back, while the main loop keeps serving.
    std::weak_ptr<AgentSupportFlow> weak = weak_from_this();
    auto helper = services.agentHelper;
    queue_->async(std::function<json()>([helper] {
                      return helper ? AgentSupport::statusAnswer(helper->run("status")) : json::object();
                  }),
                  std::function<void(json)>([weak](json status) {
                      auto self = weak.lock();
                      if (!self) return;
                      self->store(status);
                      bool on = self->consent() == true;
                      std::optional<bool> tools =
                          self->services.developerTools ? self->services.developerTools() : std::nullopt;
                      // The dialog is built from the fresh answer, not from last(): when the
                      // helper gave nothing, store keeps the older status but the dialog does not
                      // present it as current.
                      auto dialog = AgentSupport::statusDialog(status, on, tools);
                      Alert alert;
                      alert.messageText = dialog.message;
                      alert.informativeText = dialog.text;
                      for (const auto& b : dialog.buttons) alert.addButton(b);
                      ModalResponse answer = alert.runModal();
                      // The answer counts up from the first button, so the second button gives
                      // index 1. An answer below the first would wrap to a huge number here; the
                      // next line rejects it, along with any index past the list, before it is
                      // used.
                      size_t index = static_cast<size_t>(answer - ModalResponseValue::alertFirstButtonReturn);
                      if (answer < ModalResponseValue::alertFirstButtonReturn || index >= dialog.buttons.size()) return;
                      const std::string& chosen = dialog.buttons[index];
                      // Buttons are recognised by their titles, so these strings must match the
                      // ones statusDialog hands out. Any other title simply closes the dialog.
                      if (chosen == "Turn on" || chosen == "Connect all") self->set(true, true);
                      else if (chosen == "Turn off") self->set(false, true);
                      else if (chosen == "Open Developer Tools\u2026") self->openDeveloperTools();
                  }));
}

void AgentSupportFlow::openDeveloperTools() {
    // The pane is opened first because the text below speaks of the window that just opened, and
    // the alert then holds this call until it is dismissed.
    if (services.openURL) services.openURL(AgentSupport::developerToolsPane);
    Alert alert;
    alert.messageText = "Add Vorn to Developer Tools";
    alert.informativeText =
        "In the System Settings window that just opened (Privacy & Security \u203a Developer Tools), click +, choose Vorn "
        "from Applications, and turn it on. Then quit and reopen Vorn.\n\nIf there is no Developer Tools entry, this "
        "Mac has no developer tools yet. Install Xcode or its Command Line Tools first.";
    alert.addButton("OK");
    alert.runModal();
}

// Reports from the last stored status without running the helper, so it does not wait on one that
// hangs. The check time stays empty until a usable status has been stored.
json AgentSupportFlow::doctorRow() const {
    std::optional<bool> tools = services.developerTools ? services.developerTools() : std::nullopt;
    std::optional<std::string> checked;
    if (checkedAt) checked = isoTime(*checkedAt);
    return AgentSupport::doctorRow(consent(), tools, checked, *last_);
}

}  // namespace vorn
