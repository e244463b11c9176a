/*
 * Answers a request for a folder or files either from code or from the desktop's chooser, and
 * keeps a record of each answered panel. One process-wide state holds the queued answers, the
 * standing responder and the records. `begin` goes through `runModal` when either kind of
 * responder exists; otherwise it fills a chooser request and finishes in the callback, which sets
 * the result fields and adds the record itself.
 */
#include "Platform/ui/OpenPanel.h"

#include <deque>

#include "Platform/log/SystemLog.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/FileChooser.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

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
        // Copied out and popped before it runs, so an answer that queues another or runs a second
        // panel finds the queue already advanced.
        auto answer = s.queued.front();
        s.queued.pop_front();
        url = answer(*this);
    } else if (s.responder) {
        url = s.responder(*this);
    } else {
        SystemLog::info("open panel \"" + message + "\" cancelled: no one to choose a folder");
    }
    // Recorded after the answer ran, so a prompt or selection it changed shows here. A cancel is
    // recorded too, with no path.
    s.shown.push_back({message, directory, prompt, popUpItems, popUpSelection, url});
    return url.has_value();
}

namespace {

// The portal's name for a window: "x11:" and its id in hexadecimal on a real X display.
std::string portalParent(uint32_t number) {
    auto& app = Application::shared();
    if (number == 0 && app.keyWindow()) number = app.keyWindow()->windowNumber();
    return number != 0 ? app.windowServer().portalWindowName(number) : "";
}

}  // namespace

void OpenPanel::begin(std::function<void(OpenPanel&)> done) {
    auto& s = state();
    if (!s.queued.empty() || s.responder) {
        runModal();
        urls = url ? std::vector<std::string>{*url} : std::vector<std::string>{};
        if (done) done(*this);
        return;
    }
    FileChooser::Request request;
    request.title = message;
    request.acceptLabel = prompt;
    request.folder = directory;
    // With both flags set this is false: directories are requested only when files are not
    // allowed.
    request.directories = canChooseDirectories && !canChooseFiles;
    request.multiple = allowsMultipleSelection;
    request.choices = popUpItems;
    request.choice = popUpSelection;
    request.parentWindow = portalParent(parentWindow);
    url.reset();
    urls.clear();
    problem.clear();
    // The callback holds `this`, so the panel must stay alive until the chooser answers.
    FileChooser::choose(request, [this, done = std::move(done)](const FileChooser::Answer& answer) {
        // Applied before the record is made, because `onPopUpChange` may rewrite the prompt that
        // the record copies.
        if (answer.choice) selectPopUp(*answer.choice);
        urls = answer.paths;
        if (!urls.empty()) url = urls.front();
        problem = answer.notice;
        if (!answer.why.empty()) SystemLog::info("open panel \"" + message + "\": " + answer.why);
        state().shown.push_back({message, directory, prompt, popUpItems, popUpSelection, url});
        if (done) done(*this);
    });
}

namespace OpenPanelResponder {

void queue(Answer answer) { state().queued.push_back(std::move(answer)); }
void setResponder(Answer responder) { state().responder = std::move(responder); }
std::vector<Record> shown() { return state().shown; }
void reset() { state() = State{}; }

}  // namespace OpenPanelResponder
}  // namespace vorn
