#pragma once
// The open panel for choosing a folder (or files): a message, a start folder, the default button's
// prompt and an accessory pop-up whose choice the caller follows (it may rewrite the prompt). Like
// alerts it answers from a responder: answers queued by tests first, then an installed responder,
// else it is cancelled (nothing on this desk can browse folders for a person).
#include <functional>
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

    void selectPopUp(int index);
    // True when a path was chosen (in `url`).
    bool runModal();
    std::optional<std::string> url;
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
