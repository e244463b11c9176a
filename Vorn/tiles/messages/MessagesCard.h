#pragma once
// The Messages tile's card: its rounded ground, the header and info line, the centre message, the
// counter, the typing line and the quote bar, around the list, the conversation, the reply field,
// the staged strip and the privacy label (its subviews). Flipped: y grows downwards.
#include <functional>

#include "Platform/ui/View.h"
#include "VornCore/messages/MessagesTileLayout.h"

namespace vorn {

class MessagesTile;

class MessagesCard : public View {
public:
    explicit MessagesCard(MessagesTile& tile) : tile_(&tile) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void layout() override;
    void mouseDown(const Event& e) override;
    // The tile is going: the card draws only its ground from now on.
    void detach() { tile_ = nullptr; }

    std::function<void()> onLayout;
    MessagesTileLayout frames;

private:
    MessagesTile* tile_;
    CGSize laidOut_;
};

}  // namespace vorn
