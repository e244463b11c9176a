#pragma once
// The face of the keyboard aids' cards: a rounded ground with a band-coloured border (alert-coloured
// while the red alert is on), a header strip with the upper-cased title, and the entries in columns
// (keys in the accents, descriptions in the text colour). Colours are read from the theme when the
// card is built; a card is never reused.
#include <string>
#include <vector>

#include "Platform/ui/View.h"
#include "VornCore/hotkeys/KeyCard.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

class KeyCardView : public View {
public:
    KeyCardView(std::string title, std::vector<Hotkeys::CardEntry> entries, std::size_t columns);
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    const Hotkeys::CardGeometry& geometry() const { return geometry_; }
    const SRGBColour& edgeColour() const { return edge_; }

private:
    std::string title_;
    std::vector<Hotkeys::CardEntry> entries_;
    Hotkeys::CardGeometry geometry_;
    SRGBColour ground_, edge_, text_;
    std::vector<SRGBColour> accents_;
};

}  // namespace vorn
