#pragma once
// The bridge board's viewscreen: stars streaming out of the centre over a still field of faint
// stars, a tactical grid labelled from the date, a course curve, four bracket frames rushing out of
// the centre like a tunnel, a wandering reticle and console-style edge columns. Coloured from the
// palette (the course turns to the alert colour during red alert). All motion is Core Animation's;
// the view rebuilds its layers only when its size, palette or alert state changes.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/ui/View.h"

namespace vorn {

class EmitterLayer;
class ShapeLayer;
struct SRGBColour;

class StarfieldScanner : public View {
public:
    explicit StarfieldScanner(CGRect frame = {});
    bool isFlipped() const override { return true; }
    void layout() override;

    // Builds when the size or the palette key changed and the view is large enough.
    void rebuildIfNeeded();

    // The date the labels come from, and the random source of the still stars (closed ranges).
    std::function<std::chrono::system_clock::time_point()> now;
    std::function<double(double low, double high)> uniform;

    const std::shared_ptr<EmitterLayer>& stars() const { return stars_; }
    int builds() const { return builds_; }

private:
    void build();
    std::shared_ptr<ShapeLayer> bracket(const CGRect& rect, const SRGBColour& colour, double width) const;
    std::shared_ptr<ShapeLayer> reticle(double radius, const SRGBColour& colour) const;
    std::shared_ptr<Layer> sideBracket(double x, double width, double height, bool left) const;

    std::optional<std::pair<CGSize, std::string>> built_;
    std::shared_ptr<EmitterLayer> stars_;
    int builds_ = 0;
};

}  // namespace vorn
