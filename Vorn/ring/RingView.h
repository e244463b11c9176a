#pragma once
// Draws one action ring in a 440 × 440 pt square: a translucent disc, eight wedges with glyphs, the
// hub with the ring's name, the selected label and one dot per ring, an outer band of children and
// the reveal and hide motions. Clicks and scroll steps go to its callbacks; the navigator decides
// everything else. Works on screen and off screen (traces, renders).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"
#include "Vorn/ring/RingSlice.h"
#include "VornCore/layout/RingMotion.h"
#include "VornCore/Result.h"

namespace vorn {

class RingView : public View {
public:
    struct Motion {
        RingMotion::Kind kind = RingMotion::Kind::reveal;
        std::optional<int> fired;  // a hide: the slot that fired
    };

    explicit RingView(CGRect frame = CGRect(0, 0, 440, 440));
    ~RingView() override;

    std::function<void(CGPoint)> onClick;
    std::function<void(int)> onScroll;
    std::vector<std::optional<RingSlice>> slices;
    std::optional<int> selected;
    std::string ringName;
    int ringCount = 1;
    int ringIndex = 0;
    std::optional<int> outerParent;
    std::vector<RingSlice> outerChildren;
    std::optional<int> outerSelected;
    bool revealOnBuild = false;

    // Layers, readable by tests.
    std::shared_ptr<Layer> stage = Layer::make();
    std::shared_ptr<Layer> hubGroup = Layer::make();
    std::shared_ptr<Layer> outerLayer = Layer::make();
    std::shared_ptr<TextLayer> hubTitle = TextLayer::make();
    std::shared_ptr<TextLayer> hubLabel = TextLayer::make();
    std::shared_ptr<ShapeLayer> scan = ShapeLayer::make();
    std::shared_ptr<ShapeLayer> flash = ShapeLayer::make();
    std::shared_ptr<ShapeLayer> disc;
    std::vector<std::shared_ptr<Layer>> cells;
    std::vector<std::shared_ptr<ShapeLayer>> wedges;
    std::vector<std::shared_ptr<Layer>> glyphs;
    std::vector<std::shared_ptr<ShapeLayer>> outerWedges;
    std::vector<std::shared_ptr<TextLayer>> outerGlyphs;
    std::vector<std::shared_ptr<Layer>> dots;
    std::optional<Motion> motion;
    double motionStart = 0;
    double motionDuration = 0;
    uint64_t motionTimer = 0;

    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;

    void rebuild();
    void setOuter(std::optional<int> parent, std::vector<RingSlice> children);
    void paintSelection();
    void paintOuter();
    void play(Motion motion, std::function<void()> done = nullptr);
    void apply(const Motion& motion, double progress);

    // The motion's style now: fade when reduce motion is asked for, crt in the cassette chrome.
    static RingMotion::Style style();

    // An 880 × 880 PNG of the ring as it stands (scale 2), written beside `path` and renamed onto it.
    // Refuses a path that exists and is not a regular PNG file.
    Result<void, std::string> renderPNG(const std::string& path);

private:
    void buildOuter();
    void paintGlyph(int slot, const RingSlice& slice, const Color& color);
    void stopMotion();
    double scrollAccum_ = 0;
};

}  // namespace vorn
