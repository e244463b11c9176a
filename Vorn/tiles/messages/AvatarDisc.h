#pragma once
// The round avatar of a conversation or sender: its picture when one loads, else its initials on
// its own colour ("#RRGGBB"), or on the theme's band colour (alert colour during a red alert). A
// picture the provider serves by identifier is fetched once and shown when it has arrived.
#include <optional>
#include <string>

#include "Platform/graphics/GraphicsContext.h"

namespace vorn {

struct AvatarDisc {
    std::string initials;
    std::optional<std::string> colourHex;
    std::optional<std::string> path;
    std::optional<std::string> bytesID;

    // The fill when there is no picture.
    Color fill() const;
    // Draws the disc in `rect` (a square; y grows downwards).
    void draw(GraphicsContext& ctx, const CGRect& rect) const;
};

}  // namespace vorn
