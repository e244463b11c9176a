// The fleet-comms panel's tile, its polls (one at a time, every 60 s while it is open,
// also without the panel from the `tollo refresh` verb), drilling into a channel, moving the panel
// to a section or channel, and reading one envelope into the document viewer.
#include "Vorn/tollo/TolloPanel.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/desk/DocumentOpener.h"
#include "Vorn/tollo/TolloClient.h"
#include "Vorn/tollo/TolloTile.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn {

TolloPanel::TolloPanel(RunLoop& loop)
    : TilePanel(loop, {TolloTile::name, TolloTile::openDefault, TolloTile::refreshEvery}) {}

// The panel must be owned by a shared_ptr: openTile, refresh and envelope take weak_from_this(),
// which is empty for an object made in any other way.
std::shared_ptr<TolloPanel> TolloPanel::make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop) {
    auto panel = std::make_shared<TolloPanel>(loop);
    panel->client = TolloClient::make(loop);
    panel->attach(wm, panel);
    return panel;
}

// Builds the window and view, wires the view's callbacks and then hands over the state kept from
// earlier polls. The callbacks hold the panel weakly, because the panel owns the view through
// `tile` and a strong capture would keep both alive for good.
std::shared_ptr<TermWindow> TolloPanel::openTile() {
    std::weak_ptr<TolloPanel> weak = weak_from_this();
    auto opened = std::make_shared<TolloTile>();
    opened->window = TermWindow::make(CGRect(0, 0, 1400, 820), TolloTile::name);
    opened->view = std::make_shared<TolloView>(CGRect(0, 0, 1400, 820));
    opened->window->setContentView(opened->view);
    tile = opened;
    opened->view->onRefresh = [weak] {
        if (auto self = weak.lock()) self->refresh();
    };
    // A drill poll only answers the drilled channel: a late answer (another channel drilled since, or
    // the panel closed) is dropped, and the radar's own state is never touched.
    opened->view->onDrill = [weak](const std::string& channel) {
        auto self = weak.lock();
        if (!self || !self->client) return;
        self->client->fetch(channel, TolloTile::drillRecent, [weak, channel](TolloClient::Outcome outcome) {
            auto self = weak.lock();
            if (!self || !self->tile || self->tile->view->drill != channel) return;
            auto* radar = std::get_if<Tollo::Snapshot>(&outcome);
            if (!radar) return;
            const Tollo::Channel* found = radar->channel(channel);
            // A radar without the channel clears the detail, and the table then falls back to the
            // channel's entry in the view's own snapshot. A failed drill poll has already returned
            // above and leaves the detail as it was.
            self->tile->view->detail = found ? std::optional<Tollo::Channel>(*found) : std::nullopt;
            self->tile->view->rebuild();
        });
    };
    opened->view->onEnvelope = [weak](const std::string& channel, long long seq) {
        if (auto self = weak.lock()) self->envelope(channel, seq);
    };
    // These outlived the previous tile, so a reopened panel shows the last radar at once and does
    // not wait for a poll.
    opened->view->snapshot = snapshot;
    opened->view->rebuild();
    opened->view->setFailure(failure ? std::optional<Tollo::Failure>(*failure) : std::nullopt);
    return opened->window;
}

void TolloPanel::refresh() {
    // Both checks come before `scanning` is set; set without a client, the flag would have no
    // callback to clear it and would block later polls.
    if (scanning || !client) return;
    scanning = true;
    if (tile) tile->view->setScanning(true);
    std::weak_ptr<TolloPanel> weak = weak_from_this();
    // With neither a channel nor a recent count, the poll covers the radar of all channels.
    client->fetch(std::nullopt, std::nullopt, [weak](TolloClient::Outcome outcome) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the tile is looked at, so that a panel closed during the poll does not
        // leave later polls blocked.
        self->scanning = false;
        // A failure leaves the last good snapshot in place, so old data can be shown beside the
        // error. A success replaces the snapshot and drops the failure.
        if (auto* failed = std::get_if<Tollo::Failure>(&outcome)) {
            self->failure = std::make_shared<const Tollo::Failure>(*failed);
            Log::info(std::string(Tollo::pollFailedLog) + failed->title + " \u00b7 " + failed->detail);
        } else {
            self->snapshot = std::make_shared<const Tollo::Snapshot>(std::get<Tollo::Snapshot>(std::move(outcome)));
            self->failure.reset();
        }
        if (!self->tile) return;
        TolloView& shown = *self->tile->view;
        shown.setScanning(false);
        shown.setFailure(self->failure ? std::optional<Tollo::Failure>(*self->failure) : std::nullopt);
        shown.snapshot = self->snapshot;
        // `snapshot` is a plain field that draws nothing when assigned, and the setters above
        // return early when nothing changed, so the new radar needs this rebuild.
        shown.rebuild();
    });
}

bool TolloPanel::view(const std::string& target) {
    auto parsed = ServiceReports::tolloTarget(target);
    if (!parsed) return false;
    // An envelope goes to the document viewer and needs no tile, so it is handled before the panel
    // is opened.
    if (auto* letter = std::get_if<ServiceReports::TolloEnvelopeTarget>(&*parsed)) {
        envelope(letter->channel, letter->seq);
        return true;
    }
    if (!tile) toggle();
    // toggle() may not have produced a tile; the lines below dereference it.
    if (!tile) return false;
    if (auto* channel = std::get_if<ServiceReports::TolloChannelTarget>(&*parsed)) {
        tile->view->openChannel(channel->channel);
        return true;
    }
    const auto& section = std::get<ServiceReports::TolloSectionTarget>(*parsed);
    // Dereferenced without a check: each section name that tolloTarget accepts must also be known
    // to sectionFromRaw.
    tile->view->setSection(*TolloView::sectionFromRaw(section.section));
    // setSection returns early when the section is already shown and then keeps the drill, so
    // asking for the channels section from inside a drilled channel needs this reset.
    if (tile->view->drill) {
        tile->view->drill.reset();
        tile->view->rebuild();
    }
    return true;
}

void TolloPanel::envelope(const std::string& channel, long long seq) {
    if (!client) return;
    std::weak_ptr<TolloPanel> weak = weak_from_this();
    client->show(channel, seq, [weak, channel, seq](std::optional<std::string> path) {
        auto self = weak.lock();
        if (!self) return;
        auto wm = self->wm_.lock();
        if (!wm) return;
        // A path without a document opener falls through to the console message, just like a
        // missing path.
        if (path && self->documents) {
            self->documents->openDocument(*path);
            return;
        }
        wm->consoleWindows->flash(std::string(Tollo::couldNotRead) + channel + " " + std::to_string(seq));
    });
}

void TolloPanel::reopen() {
    // toggle() would close a panel that is already open, hence the check for a tile first. Without
    // a stored value the panel stays closed.
    if (!tile && UserDefaults::standard().boolFor(TolloTile::openDefault, false) && TolloClient::enrolled()) toggle();
}

}  // namespace vorn
