// A text layer's string is one property with a plain and an attributed half: the half written last
// is what the layer shows, in a copy of the layer as in the layer itself.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/graphics/TextLayer.h"

namespace vorn {
namespace {

const TextAttributes kMono{Font::monospacedSystem(13), Color::rgb(1, 0.5, 0), 0.65};

TEST(TextLayer, TheHalfWrittenLastIsShown) {
    using Write = std::function<void(TextLayer&)>;
    const Write rich = [](TextLayer& t) { t.attributedString = AttributedString("\u2014", kMono); };
    const Write plain = [](TextLayer& t) { t.string = "SAFARI"; };
    const Write plainCopy = [](TextLayer& t) {
        auto other = TextLayer::make();
        other->string = "NOTES";
        t.string = other->string;
    };
    const Write cleared = [](TextLayer& t) { t.attributedString.reset(); };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::string shown;
        bool inLayerAttributes;  // drawn in the layer's own font, size and colour
    };
    const Case cases[] = {
        {"plain over attributed", {rich, plain}, "SAFARI", true},
        {"attributed over plain", {plain, rich}, "\u2014", false},
        {"a plain string copied from another layer", {rich, plainCopy}, "NOTES", true},
        {"attributed cleared, nothing plain", {rich, cleared}, "", true},
        {"attributed cleared after plain", {plain, rich, cleared}, "", true},
    };
    for (const auto& c : cases) {
        auto layer = TextLayer::make();
        layer->font = Font::monospacedSystem(11);
        layer->fontSize = 11;
        for (const auto& w : c.writes) w(*layer);
        const AttributedString text = layer->displayedText();
        EXPECT_EQ(text.string(), c.shown) << c.what;
        if (!text.runs().empty()) {
            EXPECT_EQ(text.runs().front().attributes.font.pointSize(), c.inLayerAttributes ? 11 : 13) << c.what;
        }
    }
}

TEST(TextLayer, ACopyWritesItsOwnString) {
    auto layer = TextLayer::make();
    layer->attributedString = AttributedString("MASTER\u00B7C", kMono);
    auto copy = std::static_pointer_cast<TextLayer>(layer->clone());
    copy->string = "DWINDLE";
    EXPECT_EQ(copy->displayedText().string(), "DWINDLE");
    EXPECT_EQ(layer->displayedText().string(), "MASTER\u00B7C") << "the original keeps its attributed string";
    layer->string = "BSP";
    EXPECT_EQ(copy->displayedText().string(), "DWINDLE");
    EXPECT_EQ(layer->displayedText().string(), "BSP");
    // A string taken out of a layer is a string: writing it changes no layer.
    layer->attributedString = AttributedString("MASTER\u00B7C", kMono);
    auto taken = layer->string;
    taken = "elsewhere";
    EXPECT_EQ(layer->displayedText().string(), "MASTER\u00B7C");
}

}  // namespace
}  // namespace vorn
