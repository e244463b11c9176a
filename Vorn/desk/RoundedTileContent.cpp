#include "Vorn/desk/RoundedTileContent.h"

#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

RoundedTileContent::RoundedTileContent(CGRect frame) : View(frame) {
    setWantsLayer(true);
    layer()->backgroundColor = toColor(Theme::palette().ground);
    layer()->cornerRadius = cornerRadius;
    layer()->masksToBounds = true;
}

std::shared_ptr<RoundedTileContent> RoundedTileContent::make(CGRect frame, std::shared_ptr<View> filling) {
    auto face = std::make_shared<RoundedTileContent>(CGRect(0, 0, frame.width(), frame.height()));
    if (filling) {
        face->addSubview(filling);
        filling->setFrame(face->bounds());
    }
    return face;
}

void RoundedTileContent::resizeSubviews(CGSize) {
    // The page follows the window in width and height; nothing else lives in the face.
    for (const auto& view : subviews()) view->setFrame(bounds());
}

}  // namespace vorn
