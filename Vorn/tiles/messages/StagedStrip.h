#pragma once
// The strip of staged attachments above the Messages tile's reply field: one chip per staged file,
// a click on a chip unstages it. Its own view, so that the privacy blur covers it. Flipped.
#include "Platform/ui/View.h"

namespace vorn {

class MessagesTile;

class StagedStrip : public View {
public:
    explicit StagedStrip(MessagesTile& tile) : tile_(&tile) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    // The tile is going.
    void detach() { tile_ = nullptr; }

private:
    MessagesTile* tile_;
};

}  // namespace vorn
