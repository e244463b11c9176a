#pragma once
// Modal alerts: a message, informative text, buttons in order (the first is the default, answered
// by Return), an optional accessory view (text fields, a stack of fields, check boxes) and a style.
// `runModal` shows the alert's panel and takes its answer from the alert responder: answers queued
// by tests first, then an installed responder. Otherwise, in the running application, the alert
// waits for its answer as a real one does: the main loop runs on (events, timers, sockets, the desk
// driver) until one of its buttons is pressed, by a click, a key or the driver. An alert shown where
// nothing can answer it (no application running) takes its default button and logs that.
#include <deque>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Button.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Window.h"

namespace vorn {

using ModalResponse = int;
namespace ModalResponseValue {
inline constexpr ModalResponse ok = 1;
inline constexpr ModalResponse cancel = 0;
inline constexpr ModalResponse stop = -1000;
inline constexpr ModalResponse abort = -1001;
inline constexpr ModalResponse alertFirstButtonReturn = 1000;
inline constexpr ModalResponse alertSecondButtonReturn = 1001;
inline constexpr ModalResponse alertThirdButtonReturn = 1002;
}  // namespace ModalResponseValue

enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

class Alert {
public:
    Alert();
    ~Alert();

    std::string messageText;
    std::string informativeText;
    AlertStyle alertStyle = AlertStyle::warning;
    std::shared_ptr<View> accessoryView;

    // The first button answers Return; a button titled "Cancel" answers Escape; "Don't Save" ⌘D.
    Button& addButton(const std::string& title);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    // The alert's panel (built on first use): where the accessory view lives while it runs.
    Panel& window();

    // Shows the panel, answers from the responder, hides it; the answer is alertFirstButtonReturn +
    // the index of the button chosen (an alert without buttons gets "OK").
    ModalResponse runModal();

    // Every text field (depth first) and check box inside the accessory view.
    std::vector<TextField*> textFields() const;
    std::vector<Button*> checkBoxes() const;

    // Presses the button or check box titled `title` as a click would: a button answers the alert, a
    // check box flips. False when the alert has none of that title.
    bool press(const std::string& title);

    // The alert waiting for its answer now (the innermost, when one was shown from inside another),
    // or nullptr.
    static Alert* waiting();

private:
    void layoutPanel();
    ModalResponse awaitAnswer();
    std::vector<std::shared_ptr<Button>> buttons_;
    std::unique_ptr<Panel> panel_;
    std::optional<ModalResponse> answer_;
};

// What answers alerts. Every alert run is recorded.
namespace AlertResponder {

// An answer sees the running alert (it may type into its fields, press keys into its panel, tick
// check boxes) and returns the response.
using Answer = std::function<ModalResponse(Alert&)>;

// Queues an answer for the next alert.
void queue(Answer answer);
// Queues choosing the button with this title, after `prepare` ran (to fill fields). A title the
// alert lacks answers abort.
void queueButton(const std::string& title, std::function<void(Alert&)> prepare = nullptr);
// Answers every alert that finds no queued answer; nullptr restores the default button.
void setResponder(Answer responder);
size_t pending();

struct Record {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    ModalResponse response = 0;
    std::string chosen;  // the title of the button chosen, empty when none
};
std::vector<Record> shown();
void reset();

}  // namespace AlertResponder
}  // namespace vorn
