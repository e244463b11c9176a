#pragma once
// A layer that draws text in its bounds (CATextLayer): a plain string in the layer's font, size and
// colour, or an attributed string with its own runs; aligned, truncated or wrapped in the bounds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayout.h"

namespace vorn {

class TextLayer : public Layer {
public:
    static std::shared_ptr<TextLayer> make() { return std::make_shared<TextLayer>(); }
    TextLayer() { bind(); }

    // CATextLayer's one `string` property, which holds a plain or an attributed string, in two
    // halves: writing either half clears the other, so the layer shows what was written last. A
    // plain string is drawn in the layer's font, size and colour.
    class PlainString : public std::string {
    public:
        PlainString() = default;
        // A copy is free-standing: writing it changes no layer.
        PlainString(const PlainString& text) : std::string(text) {}
        // A free-standing text (no layer's half), so that `layer ? layer->string : ""` reads.
        PlainString(std::string text) : std::string(std::move(text)) {}
        PlainString(const char* text) : std::string(text) {}
        PlainString& operator=(std::string text);
        PlainString& operator=(const char* text) { return *this = std::string(text); }
        PlainString& operator=(const PlainString& text) { return *this = std::string(text); }

    private:
        friend class TextLayer;
        TextLayer* owner_ = nullptr;
    };
    class RichString : public std::optional<AttributedString> {
    public:
        RichString() = default;
        RichString(const RichString& text) : std::optional<AttributedString>(text) {}
        RichString& operator=(AttributedString text);
        RichString& operator=(const RichString& text) { return *this = std::optional<AttributedString>(text); }
        RichString& operator=(std::optional<AttributedString> text);
        RichString& operator=(std::nullopt_t) { return *this = std::optional<AttributedString>(); }

    private:
        friend class TextLayer;
        TextLayer* owner_ = nullptr;
    };
    PlainString string;
    RichString attributedString;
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
    std::shared_ptr<Layer> clone() const override;
    void drawContents(GraphicsContext& ctx, double localTime) const override;
    std::optional<CGRect> ownDrawingBox() const override;
    void describe(nlohmann::json& out) const override;

protected:
    // Layer::clone's copy; clone() binds the copy's halves to it.
    TextLayer(const TextLayer&) = default;
    friend class Layer;

private:
    void bind();
    // The layouts of the last few texts the layer drew, the latest first: laying out text is most of
    // the cost of drawing it, a layer's text seldom changes between frames, and a readout that ticks
    // keeps coming back to values it showed a moment ago (a load of 2 %, 3 %, 2 %). Shared with the
    // layer's presentation copies.
    struct LaidOut {
        AttributedString text;
        TextLayout::Options options;
        std::shared_ptr<const TextLayout> layout;
    };
    static constexpr size_t kRecentLayouts = 8;
    std::shared_ptr<const TextLayout> layoutFor(const AttributedString& text, const TextLayout::Options& options) const;
    mutable std::shared_ptr<std::vector<LaidOut>> laidOut_;
};

}  // namespace vorn
