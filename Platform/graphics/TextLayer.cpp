/*
 * Keeps a layer's text and draws it. Writing either text half goes through its own assignment
 * operator, which reports the change and empties the other half through the owner pointer that
 * bind() sets. Drawing turns the current half into attributed text, takes its layout from a short
 * list of recent ones or makes it, and paints it within the bounds.
 */
#include "Platform/graphics/TextLayer.h"

#include <algorithm>

#include <cairo.h>
#include <nlohmann/json.hpp>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/JsonValues.h"
#include "Platform/graphics/LayerChanges.h"

namespace vorn {

// Until this has run, writing a half is a bare store that reports nothing and leaves the other
// half alone.
void TextLayer::bind() {
    string.owner_ = this;
    attributedString.owner_ = this;
}

// The halves' copy constructors leave the owner empty, so the copy must be bound to itself before
// anyone writes its text.
std::shared_ptr<Layer> TextLayer::clone() const {
    auto copy = cloneAs<TextLayer>();
    copy->bind();
    return copy;
}

// The change is noted before the store, while the old text is still there to compare. Writing the
// same plain text still counts when an attributed string was showing, since the picture changes.
TextLayer::PlainString& TextLayer::PlainString::operator=(std::string text) {
    // A new text changes only what the layer draws in its bounds: a window system repaints that alone.
    if (owner_ && (owner_->attributedString || text != *this)) LayerChanges::noteContents(*owner_);
    if (owner_) owner_->attributedString.std::optional<AttributedString>::reset();
    std::string::operator=(std::move(text));
    return *this;
}

TextLayer::RichString& TextLayer::RichString::operator=(AttributedString text) {
    return *this = std::optional<AttributedString>(std::move(text));
}

// Writing an equal value, or clearing an already empty half, reports nothing.
TextLayer::RichString& TextLayer::RichString::operator=(std::optional<AttributedString> text) {
    // An attributed string written replaces the plain one; clearing it leaves the plain string.
    if (owner_ && text != static_cast<const std::optional<AttributedString>&>(*this)) LayerChanges::noteContents(*owner_);
    // Cleared through the base class: assigning an empty text would run PlainString's operator,
    // which resets this half and can report a second change.
    if (owner_ && text) owner_->string.std::string::clear();
    std::optional<AttributedString>::operator=(std::move(text));
    return *this;
}

// `fontSize` overrides the size held in `font`: a 36-point font with fontSize 12 is drawn at 12.
// An attributed string ignores the layer's font, size and colour.
AttributedString TextLayer::displayedText() const {
    if (attributedString) return *attributedString;
    return AttributedString(string, {font.withSize(fontSize), foregroundColor, 0});
}

AnimValue TextLayer::value(const std::string& key) const {
    if (key == "foregroundColor") return foregroundColor;
    if (key == "fontSize") return fontSize;
    return Layer::value(key);
}

bool TextLayer::setValue(const std::string& key, const AnimValue& v) {
    if (key == "foregroundColor") return assignValue(v, foregroundColor);
    if (key == "fontSize") return assignValue(v, fontSize);
    return Layer::setValue(key, v);
}

// Finds a layout by its full text, attributes and options, so a changed colour or width needs a
// new one. The result is shared, so it stays valid after its entry has dropped off the list.
std::shared_ptr<const TextLayout> TextLayer::layoutFor(const AttributedString& text, const TextLayout::Options& options) const {
    if (!laidOut_) laidOut_ = std::make_shared<std::vector<LaidOut>>();
    std::vector<LaidOut>& recent = *laidOut_;
    for (size_t i = 0; i < recent.size(); ++i) {
        if (recent[i].options != options || recent[i].text != text) continue;
        // Moves the match to the front and shifts the newer ones back by one: with A, B, C and a
        // match on C, the order becomes C, A, B.
        std::rotate(recent.begin(), recent.begin() + long(i), recent.begin() + long(i) + 1);
        return recent.front().layout;
    }
    // The least recently used entry is last, so it is the one to go when the list is full.
    if (recent.size() >= kRecentLayouts) recent.pop_back();
    recent.insert(recent.begin(), LaidOut{text, options, std::make_shared<const TextLayout>(text, options)});
    return recent.front().layout;
}

void TextLayer::drawContents(GraphicsContext& ctx, double localTime) const {
    Layer::drawContents(ctx, localTime);
    TextLayout::Options o;
    o.width = bounds.width();
    o.alignment = alignmentMode;
    o.truncation = truncationMode;
    o.wraps = isWrapped;
    // The attributed string is compared in place; only a plain string is dressed in the layer's
    // attributes first.
    const AttributedString plain = attributedString ? AttributedString() : displayedText();
    const AttributedString& text = attributedString ? *attributedString : plain;
    if (text.isEmpty()) return;
    const std::shared_ptr<const TextLayout> layout = layoutFor(text, o);
    // The text starts at the top of the bounds and is clipped by them, as CATextLayer draws.
    ctx.saveGState();
    ctx.clipToRect(bounds);
    ctx.draw(*layout, bounds.origin);
    ctx.restoreGState();
}

// The text is clipped to the bounds.
std::optional<CGRect> TextLayer::ownDrawingBox() const { return boundsAndContentsBox(); }

void TextLayer::describe(nlohmann::json& out) const {
    using namespace graphics_json;
    Layer::describe(out);
    AttributedString text = displayedText();
    out["string"] = text.string();
    nlohmann::json runs = nlohmann::json::array();
    for (const TextRun& r : text.runs()) {
        const TextAttributes& a = r.attributes;
        // A run without a colour is written as null, though TextLayout draws it black.
        nlohmann::json run = {{"text", r.text}, {"font", a.font.fontName()}, {"size", num(a.font.pointSize())},
                              {"color", a.color ? nlohmann::json(a.color->hex()) : nlohmann::json()}, {"kern", num(a.kern)}};
        if (a.shadow)
            run["shadow"] = {{"offset", {num(a.shadow->offset.width), num(a.shadow->offset.height)}},
                             {"blur", num(a.shadow->blurRadius)}, {"color", a.shadow->color.hex()}};
        runs.push_back(run);
    }
    out["runs"] = runs;
    // Both tables are indexed by the enumerator's value, so their order and length must follow
    // TextAlignment and TextTruncation.
    static const char* alignments[] = {"natural", "left", "right", "center", "justified"};
    static const char* truncations[] = {"none", "start", "middle", "end"};
    out["alignment"] = alignments[static_cast<int>(alignmentMode)];
    out["truncation"] = truncations[static_cast<int>(truncationMode)];
    if (isWrapped) out["wrapped"] = true;
}

}  // namespace vorn
