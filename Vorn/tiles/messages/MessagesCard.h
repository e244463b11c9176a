#pragma once
// The Messages tile's card: its rounded ground, the header and info line, the centre message, the
// counter, the typing line and the quote bar, around the list, the conversation, the reply field,
// the staged strip and the privacy label (its subviews). Flipped: y grows downwards.
#include <functional>

#include "Platform/ui/DraggingDestination.h"
#include "Platform/ui/View.h"
#include "VornCore/messages/MessagesTileLayout.h"

namespace vorn {

class MessagesTile;

class MessagesCard : public View, public DraggingDestination {
public:
    explicit MessagesCard(MessagesTile& tile);
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void layout() override;
    void mouseDown(const Event& e) override;
    // The tile is going: the card draws only its ground from now on.
    void detach() { tile_ = nullptr; }

    std::function<void()> onLayout;
    // Drops of files, PNG and TIFF pictures anywhere on the card: `canDrop` decides whether one is
    // taken (a copy), `onDrop` takes it.
    std::function<bool(const Pasteboard&)> canDrop;
    std::function<bool(const Pasteboard&)> onDrop;
    DragOperation draggingEntered(const DraggingInfo& info) override;
    bool performDragOperation(const DraggingInfo& info) override;
    MessagesTileLayout frames;

private:
    MessagesTile* tile_;
    CGSize laidOut_;
};

}  // namespace vorn
