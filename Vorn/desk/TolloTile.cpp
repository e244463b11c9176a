// Opening and closing the fleet-comms panel, its polls (one at a time, every 60 s while it is open,
// also without the panel from the `tollo refresh` verb), drilling into a channel, moving the panel
// to a section or channel, and reading one envelope into the document viewer.
#include "Vorn/desk/TolloTile.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/tollo/TolloClient.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn {

// One call either closes or opens, depending on whether tollo is set. Closing does not stop a poll
// under way: its answer is still stored in tolloSnapshot or tolloFailure, and the next opening
// shows it at once.
void WindowManager::toggleTollo() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    if (tollo) {
        if (tolloTimer) loop_.cancel(tolloTimer);
        // Zero means no timer, so the next opening does not cancel an old id.
        tolloTimer = 0;
        remove(tollo->window->windowNumber());
        tollo->window->orderOut();
        tollo.reset();
        UserDefaults::standard().setBool(TolloTile::openDefault, false);
        return;
    }
    UserDefaults::standard().setBool(TolloTile::openDefault, true);
    auto tile = std::make_shared<TolloTile>();
    tile->window = TermTile::TermWindow::make(CGRect(0, 0, 1400, 820), TolloTile::name);
    tile->view = std::make_shared<TolloView>(CGRect(0, 0, 1400, 820));
    tile->window->setContentView(tile->view);
    // Set before refreshTollo runs, which marks the view as scanning only when tollo is set.
    tollo = tile;
    tile->view->onRefresh = [weak] {
        if (auto self = weak.lock()) self->refreshTollo();
    };
    // A drill poll only answers the drilled channel: a late answer (another channel drilled since, or
    // the panel closed) is dropped, and the radar's own state is never touched.
    tile->view->onDrill = [weak](const std::string& channel) {
        auto self = weak.lock();
        if (!self || !self->tolloClient) return;
        self->tolloClient->fetch(channel, TolloTile::drillRecent, [weak, channel](TolloClient::Outcome outcome) {
            auto self = weak.lock();
            if (!self || !self->tollo || self->tollo->view->drill != channel) return;
            auto* snapshot = std::get_if<Tollo::Snapshot>(&outcome);
            if (!snapshot) return;
            const Tollo::Channel* found = snapshot->channel(channel);
            // A channel absent from the answer clears the detail instead of leaving an earlier one
            // on show.
            self->tollo->view->detail = found ? std::optional<Tollo::Channel>(*found) : std::nullopt;
            self->tollo->view->rebuild();
        });
    };
    tile->view->onEnvelope = [weak](const std::string& channel, long long seq) {
        if (auto self = weak.lock()) self->tolloEnvelope(channel, seq);
    };
    // The last stored poll fills the panel until a new one answers; before the first answer there
    // is no snapshot to show.
    tile->view->snapshot = tolloSnapshot;
    tile->view->rebuild();
    tile->view->setFailure(tolloFailure ? std::optional<Tollo::Failure>(*tolloFailure) : std::nullopt);
    addNative(tile->window, TolloTile::name);
    // If a poll is already running this call returns at once, and that poll's answer fills the new
    // panel, because the callback looks up tollo when it runs.
    refreshTollo();
    if (tolloTimer) loop_.cancel(tolloTimer);
    tolloTimer = loop_.every(TolloTile::refreshEvery, [weak] {
        if (auto self = weak.lock()) self->refreshTollo();
    });
}

void WindowManager::refreshTollo() {
    // The flag lets one poll run at a time: a tick during a slow fetch is skipped, not queued. It
    // is set before the fetch and cleared at the start of the answer, so success and failure both
    // allow the next poll.
    if (tolloScanning || !tolloClient) return;
    tolloScanning = true;
    if (tollo) tollo->view->setScanning(true);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    tolloClient->fetch(std::nullopt, std::nullopt, [weak](TolloClient::Outcome outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->tolloScanning = false;
        if (auto* failure = std::get_if<Tollo::Failure>(&outcome)) {
            // A failure leaves the previous snapshot in place, so the panel gets the old data
            // together with the failure; a success clears the failure.
            self->tolloFailure = std::make_shared<const Tollo::Failure>(*failure);
            Log::info(std::string(Tollo::pollFailedLog) + failure->title + " \u00b7 " + failure->detail);
        } else {
            self->tolloSnapshot = std::make_shared<const Tollo::Snapshot>(std::get<Tollo::Snapshot>(std::move(outcome)));
            self->tolloFailure.reset();
        }
        if (!self->tollo) return;
        TolloView& view = *self->tollo->view;
        view.setScanning(false);
        view.setFailure(self->tolloFailure ? std::optional<Tollo::Failure>(*self->tolloFailure) : std::nullopt);
        view.snapshot = self->tolloSnapshot;
        view.rebuild();
    });
}

// False for a target that does not parse. An envelope goes to the document viewer without opening
// the panel; a channel or section opens it first.
bool WindowManager::tolloView(const std::string& target) {
    auto parsed = ServiceReports::tolloTarget(target);
    if (!parsed) return false;
    if (auto* envelope = std::get_if<ServiceReports::TolloEnvelopeTarget>(&*parsed)) {
        tolloEnvelope(envelope->channel, envelope->seq);
        return true;
    }
    // toggleTollo would close an open panel, so it is called only when there is none.
    if (!tollo) toggleTollo();
    if (!tollo) return false;
    if (auto* channel = std::get_if<ServiceReports::TolloChannelTarget>(&*parsed)) {
        tollo->view->openChannel(channel->channel);
        return true;
    }
    const auto& section = std::get<ServiceReports::TolloSectionTarget>(*parsed);
    tollo->view->setSection(*TolloView::sectionFromRaw(section.section));
    if (tollo->view->drill) {
        tollo->view->drill.reset();
        tollo->view->rebuild();
    }
    return true;
}

void WindowManager::tolloEnvelope(const std::string& channel, long long seq) {
    if (!tolloClient) return;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    tolloClient->show(channel, seq, [weak, channel, seq](std::optional<std::string> path) {
        auto self = weak.lock();
        if (!self) return;
        // Without a path, or with no viewer hooked up, the consoles flash a message naming the
        // channel and number.
        if (path && self->showDocumentPath) {
            self->showDocumentPath(*path);
            return;
        }
        self->flashConsoles(std::string(Tollo::couldNotRead) + channel + " " + std::to_string(seq));
    });
}

}  // namespace vorn
