#pragma once
// The action ring's controller: when a ring opens (a hold key held alone, the ring hot key, a
// control-socket command), which ring and slices it shows, which slice the pointer selects, what a
// slice fires and when the ring closes. Drawing is RingView's. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Platform/ui/Window.h"
#include "Vorn/ring/RingSlice.h"
#include "Vorn/ring/RingView.h"
#include "VornCore/Result.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/layout/RingNames.h"
#include "VornCore/layout/RingPointer.h"
#include "VornCore/layout/RingSlices.h"

namespace vorn {

class DeskCore;
struct Event;

class RingNav : public std::enable_shared_from_this<RingNav> {
public:
    using Slice = RingSlice;

    static std::shared_ptr<RingNav> make(const std::shared_ptr<DeskCore>& wm);
    ~RingNav();

    // (Re)installs the hold trigger of the configured hold keys.
    void armZire();
    // Opens the ring held by `hold` (none: the ring hot key) measuring from `at` (AppKit screen
    // coordinates; none: the pointer), or steps a shown ring to the next.
    void press(std::optional<Ring::ZireKey> hold = std::nullopt, std::optional<CGPoint> at = std::nullopt);
    // Shows the named ring (none: the first) in click mode; false when no ring has that name.
    bool open(const std::optional<std::string>& named);
    // Closes the ring, playing the hide motion for the fired slot.
    void close(std::optional<int> fired = std::nullopt);

    nlohmann::json describe();
    // Replays pointer offsets through the unheld selection; a refusal text when the ring is shown or
    // the name matches no ring.
    Result<nlohmann::json, std::string> trace(const std::optional<std::string>& named,
                                              const std::vector<std::pair<double, double>>& path);
    // Renders the ring as an 880 × 880 PNG at `path`; none on success, else why not.
    std::optional<std::string> render(const std::optional<std::string>& named, std::optional<int> selected,
                                      std::optional<int> child,
                                      std::optional<std::pair<RingView::Motion, double>> frame,
                                      const std::string& path);

    // Where the [ring] settings come from: the application's configuration unless set (tests).
    std::function<VornConfig()> config;

    // State, readable by the desk and tests.
    std::weak_ptr<DeskCore> wm;
    std::shared_ptr<Panel> panel;
    std::shared_ptr<RingView> view;
    uint64_t timer = 0;
    std::vector<uint64_t> monitors;
    int ringIndex = 0;
    bool held = false;
    std::optional<Ring::ZireKey> heldBy;
    CGPoint origin;
    double lastInteraction = 0;
    std::set<std::string> warned;
    std::vector<std::optional<Slice>> current;
    RingPointer::State pointer;
    std::vector<uint64_t> loneMonitors;
    struct Lone {
        Ring::ZireKey key;
        double at = 0;
        CGPoint origin;
    };
    std::optional<Lone> lone;
    bool loneSpoiled = false;
    bool loneOpened = false;

    // Seconds a hold key must be held alone before the ring opens held.
    static constexpr double holdDelay = 0.18;
    static constexpr double idleClose = 10;

    // Event hooks (also driven by tests).
    void flagsChanged(const Event& e);
    void spoil();
    void tick();
    void click(CGPoint inView);
    void step(int by);

private:
    explicit RingNav(std::weak_ptr<DeskCore> wm);
    VornConfig settings() const;
    std::vector<Ring::Slices> rings() const;
    std::optional<size_t> ringNamed(const std::vector<Ring::Slices>& all, const std::optional<std::string>& named) const;
    void showPanel();
    void redraw();
    std::vector<std::optional<Slice>> slices(const Ring::Slices& ring);
    std::vector<Slice> agentSlices();
    std::vector<Slice> children(const std::string& key);
    std::vector<RingPointer::Slot> slotInfo() const;
    std::vector<Slice> childrenOf(std::optional<int> slot) const;
    void point(double dx, double dy, std::optional<int> inner);
    void run(const Slice& slice, bool fromLatch);
    std::string currentRingName() const;
};

}  // namespace vorn
