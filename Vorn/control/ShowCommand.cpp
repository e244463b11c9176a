// `show`: a file put before the user in the document viewer tile, beside the window of the process
// that asked (its anchor), and the viewer's close, recent list and going back.
#include "Vorn/control/DeskVerbs.h"

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Window.h"
#include "Vorn/agentdesk/DeskAgentWindows.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/files/PathText.h"
#include "VornCore/text/HomePath.h"

namespace vorn {

namespace {

using json = nlohmann::json;

// Measured in the units of currentMediaTime() and compared with a strict less-than, so a document
// shown 119 ago counts as just replaced and one shown 120 ago does not.
constexpr double kReplacedWithin = 120;

}  // namespace

}  // namespace vorn

namespace vorn::DeskVerbs {

// Parses the words once and acts on the result. Close and recent are answered here; show and back
// both end in showDocument, so a reopened file passes the same path checks and gets the same reply
// as a newly asked one.
CommandResult cliShow(DeskCore& wm, const std::vector<std::string>& words) {
    ShowArguments args = ShowArguments::parse(words);
    switch (args.action) {
    case ShowArguments::Action::refused: return CommandResult::refusal(ReplyCode::usage, args.refusal);
    case ShowArguments::Action::close:
        wm.deskTiles->closeDocumentViewer();
        return CommandResult::success("viewer closed");
    case ShowArguments::Action::recent: {
        json recent = json::array();
        for (const auto& path : DocumentViewer::recents()) recent.push_back(path);
        // "current" is an empty string both when no viewer is open and when the open one has no
        // document.
        return CommandResult::success(
            {{"recent", recent}, {"current", wm.deskTiles->docViewer && wm.deskTiles->docViewer->url ? *wm.deskTiles->docViewer->url : std::string()}});
    }
    case ShowArguments::Action::back:
        // Takes the first recent that is neither on screen now nor gone from disk. With recents B,
        // A, C, where B is showing and A was deleted, C is shown. With no viewer open nothing
        // counts as showing, so the first file that still exists comes back.
        for (const auto& path : DocumentViewer::recents()) {
            if (wm.deskTiles->docViewer && wm.deskTiles->docViewer->url == path) continue;
            if (!Paths::exists(path)) continue;
            return showDocument(wm, path, args.anchors, args.placement);
        }
        return CommandResult::refusal(ReplyCode::failed, "nothing to go back to");
    case ShowArguments::Action::show: break;
    }
    return showDocument(wm, args.path, args.anchors, args.placement);
}

// Shared by the show verb, its back action and the viewer's own recent list. The path is checked
// before a viewer is made, so a missing file or a directory is refused with the desk left as it
// was.
CommandResult showDocument(DeskCore& wm, const std::string& asked, const std::vector<int32_t>& anchors,
                           DocPlacement placement) {
    // The home directory is expanded before the test for a leading slash; the other way round,
    // "~/a.md" would be joined onto the current directory. Refusals quote the path as it was
    // asked.
    std::string path = HomePath::expanded(asked, Paths::home());
    if (path.empty() || path[0] != '/') path = Paths::join(Paths::currentDirectory(), path);
    path = PathText::standardised(path);
    if (!Paths::exists(path)) return CommandResult::refusal(ReplyCode::notFound, "no such file: " + asked);
    if (Paths::isDirectory(path)) return CommandResult::refusal(ReplyCode::notFound, asked + " is a directory");
    std::optional<WindowID> anchor = DeskAgentWindows::anchorWindow(wm, anchors);

    // Remembered now because docViewer is set just below. It later decides whether a failure takes
    // the viewer down and whether the placement is applied.
    const bool created = !wm.deskTiles->docViewer;
    if (created) {
        wm.deskTiles->docViewer = DocumentViewer::make();
        // The callbacks live in the viewer, which the desk core itself holds through deskTiles. A
        // strong pointer in them would form a cycle and keep both alive.
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        wm.deskTiles->docViewer->onFollowFailed = [weak](const std::string& message) {
            if (auto self = weak.lock()) self->consoleWindows->flash("DOC \u00b7 " + message);
        };
        wm.deskTiles->docViewer->onPickRecent = [weak](const std::string& picked) {
            if (auto self = weak.lock()) showDocument(*self, picked, {}, DocPlacement::right);
        };
        wm.deskTiles->docViewer->onClose = [weak] {
            if (auto self = weak.lock()) self->deskTiles->closeDocumentViewer();
        };
    }
    const double now = currentMediaTime();
    // Has to run before show(), while url still names the document about to go. Shown at 1000 and
    // replaced at 1090, the gap is 90, under 120, so the user is told; showing the same path again
    // says nothing.
    if (!created && wm.deskTiles->docViewer->url && *wm.deskTiles->docViewer->url != path && now - wm.deskTiles->docViewer->shownAt < kReplacedWithin)
        wm.consoleWindows->flash("DOC \u00b7 " + Paths::fileName(*wm.deskTiles->docViewer->url) + " REPLACED \u2014 RIGHT-CLICK HEADER \u2192 RECENT");
    // A viewer made for this call is taken down again on failure, so the next call starts with a
    // new one and places it. A viewer that was already open is kept.
    if (auto shown = wm.deskTiles->docViewer->show(path); !shown) {
        if (created) {
            wm.deskTiles->docViewer->window->orderOut();
            wm.deskTiles->docViewer.reset();
        }
        return CommandResult::refusal(ReplyCode::notFound, shown.error().description());
    }
    const WindowID viewerID = wm.deskTiles->docViewer->window->windowNumber();
    // Stays "unchanged" when the viewer was already open: its tile keeps its place, whatever
    // placement was asked.
    std::string applied = "unchanged";
    if (created) {
        // Set before addNative so that the neighbour is already known when the window joins the
        // desk. It is empty when no anchor was found.
        wm.pendingInsertNeighbour = anchor;
        wm.addNative(wm.deskTiles->docViewer->window, "VORN\u00b7DOC");
        applied = std::string(placementName(placement));
        if (DisplayState* holder = wm.display(viewerID)) {
            WorkspaceState& space = holder->currentSpace();
            // The split and swap below work on the workspace's tree, which this layout does not
            // place by, so the reply says "layout-order" instead of the placement asked.
            if (space.layoutKind == LayoutKind::masterCenter) {
                Log::info("\u2398 placement '" + applied + "' not honoured under masterCenter \u2014 slot by layout order");
                applied = "layout-order";
            } else {
                space.tree.setSplit(viewerID, isStacked(placement));
                // The swap needs the anchor in this same tree; an anchor in another workspace
                // leaves the viewer where it was inserted.
                if (isFirst(placement) && anchor && space.tree.contains(*anchor)) space.tree.swap(viewerID, *anchor);
            }
            wm.applyLayout(*holder, true, true);
        }
    }
    wm.deskTiles->docViewer->window->orderFront();
    wm.persist();
    // Points into wm.windows, so nothing may remove that record before the reply is built. It is
    // null when there is no anchor or the anchor has no record.
    const Managed* anchorRecord = anchor && wm.windows.count(*anchor) ? &wm.windows.at(*anchor) : nullptr;
    // Renewed on each show, also for a viewer already open, and cleared when this call has no
    // recorded anchor.
    wm.deskTiles->docViewer->anchorPID = anchorRecord ? std::optional<pid_t>(anchorRecord->pid) : std::nullopt;
    Log::info("\u2398 show " + Paths::fileName(path) + " #" + std::to_string(viewerID) + " anchored " +
              (anchor ? "#" + std::to_string(*anchor) : std::string("none")));
    // "placement" is what was asked and "placement_applied" what was done with it. Without an
    // anchor, the window and process are 0 and the app name is empty.
    return CommandResult::success({{"window_id", viewerID},
                                   {"path", path},
                                   {"anchored_window", anchor.value_or(0)},
                                   {"anchored_pid", anchorRecord ? anchorRecord->pid : 0},
                                   {"anchored_app", anchorRecord ? anchorRecord->appName : std::string()},
                                   {"placement", std::string(placementName(placement))},
                                   {"placement_applied", applied}});
}

}  // namespace vorn::DeskVerbs
