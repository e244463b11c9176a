#pragma once
// The body of the fleet-comms panel's NEEDS section, drawn into the panel: decisions with one copy
// pill per choice, the channels that did not answer, then claims and seats that need eyes; or the
// all-clear. A click on an entry drills into its channel; a pill copies the choice's shell line.
#include "VornCore/tollo/Tollo.h"

namespace vorn {

class TolloView;

class TolloNeedsBlock {
public:
    explicit TolloNeedsBlock(TolloView& view) : view_(view) {}
    TolloNeedsBlock(const TolloNeedsBlock&) = delete;
    TolloNeedsBlock& operator=(const TolloNeedsBlock&) = delete;

    // Draws at x, y, w down to `floor`, paging the entries as one scrolling list ("NEEDS").
    void draw(const Tollo::Snapshot& s, double x, double y, double w, double floor);

private:
    TolloView& view_;
};

}  // namespace vorn
