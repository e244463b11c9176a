#pragma once
// The rails window of one display: just above the desktop icons and below every normal window, it
// paints the desk around the tiles in the console style (the band over the tiling area, a capsule
// along every split line, segmented bars inside long rails and along three edges of the outer gap)
// through a mask whose holes are the tiled windows' rounded frames. Every 18 seconds the segments'
// accent colours move one place along.
#include <array>
#include <map>
#include <memory>

#include "Platform/graphics/Color.h"
#include "Vorn/theme/OverlayWindow.h"
#include "VornCore/layout/Arrangement.h"

namespace vorn {

class DeckPlan;
class RunLoop;
class ShapeLayer;

class RailsWindow : public OverlayWindow {
public:
    RailsWindow(const NSScreen& screen, CGPoint origin);
    ~RailsWindow() override;

    // Repaints from one layout result. `radii` are corner radii by window (missing: 20 points);
    // `visible` false hides the painting; `animated` morphs every path.
    void render(const Arrangement& arrangement, Gaps gaps, const std::map<WindowID, double>& radii, bool visible,
                bool animated);
    // The window's picture, as every window renders it.
    using Window::render;

    // The band, the rails and the segments (not the segments' ground).
    std::vector<std::shared_ptr<Layer>> powerUpLayers() const override;

    // The 18 s step of the accent colours; nothing under Reduce Motion or while hidden.
    void cycleAccents();
    // While the desk rests (its display asleep, the screen saver on, the desk dormant) the colours
    // stand still, with no timer; they step on again from the wake.
    void setResting(bool resting);
    bool resting() const { return resting_; }
    int accentOffset() const { return accentOffset_; }

    const std::shared_ptr<Layer>& container() const { return container_; }
    const std::shared_ptr<ShapeLayer>& band() const { return band_; }
    const std::shared_ptr<ShapeLayer>& bars() const { return bars_; }
    const std::shared_ptr<ShapeLayer>& segBase() const { return segBase_; }
    const std::array<std::shared_ptr<ShapeLayer>, 5>& segLayers() const { return segLayers_; }
    const std::shared_ptr<ShapeLayer>& cutouts() const { return cutouts_; }
    // The deck plan of an empty workspace; its root lies beneath the window's own layers.
    DeckPlan& deckPlan() { return *deckPlan_; }

private:
    // The tone followed by the four rotated accents, each blended 40 % towards the tone.
    std::array<Color, 5> accentPalette() const;
    std::shared_ptr<ShapeLayer> paintLayer() const;

    std::shared_ptr<Layer> container_;
    std::shared_ptr<ShapeLayer> band_;
    std::shared_ptr<ShapeLayer> bars_;
    std::shared_ptr<ShapeLayer> segBase_;
    std::array<std::shared_ptr<ShapeLayer>, 5> segLayers_;
    std::shared_ptr<ShapeLayer> cutouts_;
    std::unique_ptr<DeckPlan> deckPlan_;
    void startCycle();

    int accentOffset_ = 0;
    bool resting_ = false;
    uint64_t cycleTimer_ = 0;
    RunLoop* timerLoop_ = nullptr;
    // The timer holds this weakly: a tick after the window is gone finds the token expired.
    std::shared_ptr<RailsWindow*> alive_;
};

}  // namespace vorn
