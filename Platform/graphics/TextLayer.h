#pragma once
// A layer that draws text in its bounds (CATextLayer): a plain string in the layer's font, size and
// colour, or an attributed string with its own runs; aligned, truncated or wrapped in the bounds.
#include <optional>
#include <string>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayout.h"

namespace vorn {

class TextLayer : public Layer {
public:
    static std::shared_ptr<TextLayer> make() { return std::make_shared<TextLayer>(); }
    TextLayer() = default;

    // One of the two: an attributed string wins over the plain string.
    std::string string;
    std::optional<AttributedString> attributedString;
    Font font = Font::system(36);
    double fontSize = 36;
    Color foregroundColor = Color::white();
    TextAlignment alignmentMode = TextAlignment::natural;
    TextTruncation truncationMode = TextTruncation::none;
    bool isWrapped = false;

    // The text as drawn: the attributed string, or the plain string in the layer's attributes.
    AttributedString displayedText() const;

    AnimValue value(const std::string& key) const override;
    bool setValue(const std::string& key, const AnimValue& v) override;
    const char* typeName() const override { return "text"; }
    std::shared_ptr<Layer> clone() const override { return cloneAs<TextLayer>(); }
    void drawContents(GraphicsContext& ctx, double localTime) const override;
    void describe(nlohmann::json& out) const override;

protected:
    TextLayer(const TextLayer&) = default;
    friend class Layer;
};

}  // namespace vorn
