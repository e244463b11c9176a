#pragma once
// The open panel for choosing a folder (or files): a message, a start folder, the default button's
// prompt and an accessory pop-up whose choice the caller follows (it may rewrite the prompt). Like
// alerts it answers from a responder: answers queued by tests first, then an installed responder;
// without one, `begin` shows the desktop's own chooser (FileChooser: the portal, else zenity) and
// answers when the person has chosen, never holding the main loop meanwhile. `runModal` answers from
// a responder only, and is cancelled without one.
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class OpenPanel {
public:
    std::string message;
    std::optional<std::string> directory;
    std::string prompt = "Open";
    bool canChooseDirectories = true;
    bool canChooseFiles = false;
    bool allowsMultipleSelection = false;
    // The accessory pop-up: its items, the selected index, and what runs when the selection changes.
    std::vector<std::string> popUpItems;
    int popUpSelection = 0;
    std::function<void(int)> onPopUpChange;

    // The window the chooser belongs to (its number; 0: the key window).
    uint32_t parentWindow = 0;

    void selectPopUp(int index);
    // True when a path was chosen (in `url`).
    bool runModal();
    // Shows the panel and runs `done` once it was answered: at once from a responder, else on the
    // main loop when the desktop's chooser answers. `url` (and `urls`, every path chosen) and the
    // pop-up's selection hold the answer; none chosen is a cancel.
    void begin(std::function<void(OpenPanel&)> done);
    std::optional<std::string> url;
    std::vector<std::string> urls;
    // Why no chooser was shown (or it failed), for the caller to show where the person asked: a short
    // sentence naming what is missing; empty when the person chose or cancelled.
    std::string problem;
};

namespace OpenPanelResponder {

// Sees the running panel (it may change the pop-up) and returns the chosen path, or none to cancel.
using Answer = std::function<std::optional<std::string>(OpenPanel&)>;
void queue(Answer answer);
void setResponder(Answer responder);
struct Record {
    std::string message;
    std::optional<std::string> directory;
    std::string prompt;  // as it read when answered
    std::vector<std::string> popUpItems;
    int popUpSelection = 0;
    std::optional<std::string> chosen;
};
std::vector<Record> shown();
void reset();

}  // namespace OpenPanelResponder
}  // namespace vorn
