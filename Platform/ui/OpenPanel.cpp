#include "Platform/ui/OpenPanel.h"

#include <deque>

#include "Platform/log/SystemLog.h"

namespace vorn {

namespace {

struct State {
    std::deque<OpenPanelResponder::Answer> queued;
    OpenPanelResponder::Answer responder;
    std::vector<OpenPanelResponder::Record> shown;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void OpenPanel::selectPopUp(int index) {
    if (index < 0 || index >= int(popUpItems.size())) return;
    popUpSelection = index;
    if (onPopUpChange) onPopUpChange(index);
}

bool OpenPanel::runModal() {
    auto& s = state();
    url.reset();
    if (!s.queued.empty()) {
        auto answer = s.queued.front();
        s.queued.pop_front();
        url = answer(*this);
    } else if (s.responder) {
        url = s.responder(*this);
    } else {
        SystemLog::info("open panel \"" + message + "\" cancelled: no one to choose a folder");
    }
    s.shown.push_back({message, directory, prompt, popUpItems, popUpSelection, url});
    return url.has_value();
}

namespace OpenPanelResponder {

void queue(Answer answer) { state().queued.push_back(std::move(answer)); }
void setResponder(Answer responder) { state().responder = std::move(responder); }
std::vector<Record> shown() { return state().shown; }
void reset() { state() = State{}; }

}  // namespace OpenPanelResponder
}  // namespace vorn
