// The side drawer (files or ideas; their views come with their own work and stand empty until then),
// the transcript filter bar's opening and closing, and the layout of the transcript area both change.
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/TileMotion.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/RightRail.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/agenttile/TileLayout.h"

namespace vorn {

void LinkTile::setDrawer(const std::optional<std::string>& mode) {
    if (!mode) return setFiles(false);
    if (*mode != drawerMode) {
        drawerMode = *mode;
        UserDefaults::standard().setString("multi.drawer", *mode);
        Log::info("drawer: " + *mode);
        if (filesOpen) {
            layout();
            if (drawerMode == "thoughts") ideas_->refreshThoughts(true);
        }
    }
    setFiles(true);
}

void LinkTile::setFiles(bool open) {
    if (open == filesOpen) return;
    filesOpen = open;
    UserDefaults::standard().setBool("multi.files.open", open);
    Log::info(open ? "files: open" : "files: close");
    if (open && drawerMode == "thoughts") ideas_->refreshThoughts(true);
    if (MotionPreference::reduceMotion()) return layout();
    // The transcript and the drawer slide to their places; everything else follows once they are there.
    layoutStream(!live->isHidden(), true, 0.2);
    std::weak_ptr<LinkTile> weak = weak_from_this();
    RunLoop::main().after(0.2, [weak] {
        if (auto t = weak.lock()) t->layout();
    });
}

void LinkTile::toggleFilter() {
    filterOpen = !filterOpen;
    UserDefaults::standard().setBool("link.filterOpen", filterOpen);
    chips->filterOpen = filterOpen;
    chips->setNeedsDisplay();
    // The bar shows while it fades either way and is hidden once a close has faded out.
    filterBar->setHidden(false);
    TileMotion::fadeAlpha(*filterBar, filterOpen ? 1 : 0, 0.35, "filter");
    layoutStream(!live->isHidden(), true, 0.35);
    std::weak_ptr<LinkTile> weak = weak_from_this();
    RunLoop::main().after(MotionPreference::reduceMotion() ? 0 : 0.35, [weak] {
        if (auto t = weak.lock(); t && !t->filterOpen) t->filterBar->setHidden(true);
    });
}

void LinkTile::layoutStream(bool liveShown, bool animated, double seconds) {
    // The strips around the transcript change its height and width: a reader at its end stays there.
    const bool bottom = atBottom();
    const CGRect b = card->bounds();
    TileLayout::StreamInputs in;
    in.W = b.width();
    in.H = b.height();
    in.drawer = TileLayout::drawerAllowance(filesOpen, filesWidth);
    in.drawerWidth = filesWidth;
    in.filterOpen = filterOpen;
    in.hailH = hail_->hailH;
    in.clipShown = !clipStrip->isHidden();
    in.trayShown = !reviewTray->isHidden();
    in.badgeShown = !hailBadge->isHidden();
    in.liveShown = liveShown;
    const auto r = TileLayout::stream(in);
    auto cg = [](const Rect& x) { return CGRect(x.x, x.y, x.w, x.h); };
    auto place = [&](View& view, const CGRect& to) {
        if (animated) TileMotion::moveAnimated(view, to, seconds);
        else view.setFrame(to);
    };
    place(*scroll, cg(r.scroll));
    stream->setFrame(CGRect(stream->frame().minX(), stream->frame().minY(), r.scroll.w, stream->frame().height()));
    stream->relayout();
    keepEnd(bottom);
    rightRail->setFrame(cg(r.rail));
    rightRail->stripHeight = 26;
    rightRail->streamTop = r.railStreamTop;
    rightRail->setNeedsDisplay();
    place(*filesDrawer, cg(r.drawer));
    place(*thoughtsDrawer, cg(r.drawer));
    filesDrawer->setHidden(!(filesOpen && drawerMode == "files"));
    thoughtsDrawer->setHidden(!(filesOpen && drawerMode == "thoughts"));
    live->setFrame(cg(r.live));
    frameView->setCapOpen(filesOpen);
}

}  // namespace vorn
