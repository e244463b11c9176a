// The driver's "texts": what a window reads (its text fields' values and its text layers' strings,
// hidden ones left out), each with its place on the desk, for every visible window or one asked for.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class TextsDriverCommandTest : public UiTest {};

// A view that draws its own text, which the command learns to read.
struct DrawnLabel : View {
    using View::View;
    std::string text;
};

TEST_F(TextsDriverCommandTest, FieldsAndTextLayersWithTheirDeskFrames) {
    // A 400 × 300 window whose top-left corner is at desk (100, 200).
    auto window = std::make_unique<Window>(appKitRectFromDesk(CGRect(100, 200, 400, 300), 1080), WindowStyle::borderless);
    auto content = std::make_shared<RecordingView>(CGRect(), true);
    window->setContentView(content);
    auto panel = std::make_shared<RecordingView>(CGRect(50, 60, 200, 100), true);
    content->addSubview(panel);
    auto label = TextField::labelWithString("\u2600 72\u00b0");
    label->setFrame(CGRect(10, 20, 100, 16));
    panel->addSubview(label);
    auto hidden = TextField::labelWithString("not shown");
    hidden->setHidden(true);
    content->addSubview(hidden);
    content->addSubview(TextField::labelWithString(""));
    auto drawn = std::make_shared<DrawnLabel>(CGRect(0, 100, 80, 20));
    drawn->text = "CLEAR";
    content->addSubview(drawn);
    static const bool taught = [] {
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            if (const auto* d = dynamic_cast<const DrawnLabel*>(&view)) return d->text;
            return std::nullopt;
        });
        return true;
    }();
    (void)taught;
    auto pill = TextLayer::make();
    pill->attributedString = AttributedString("WX \u2014", TextAttributes{Font::system(12)});
    pill->setFrame(CGRect(30, 5, 60, 12));
    content->layer()->addSublayer(pill);
    window->orderFront();

    auto answer = TextsDriverCommand::run(json::object());
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ((*answer)["windows"].size(), 1u);
    const json& seen = (*answer)["windows"][0];
    EXPECT_EQ(seen["window"], window->windowNumber());
    EXPECT_EQ(seen["texts"], (json::array({{{"text", "\u2600 72\u00b0"}, {"frame", {160, 280, 100, 16}}},
                                           {{"text", "CLEAR"}, {"frame", {100, 300, 80, 20}}},
                                           {{"text", "WX \u2014"}, {"frame", {130, 205, 60, 12}}}})));

    // One window by its number; a number that is none, or is no number, is refused.
    EXPECT_TRUE(TextsDriverCommand::run(json{{"window", window->windowNumber()}}));
    EXPECT_FALSE(TextsDriverCommand::run(json{{"window", 99999}}));
    EXPECT_FALSE(TextsDriverCommand::run(json{{"window", "one"}}));
    window->orderOut();
    EXPECT_TRUE((*TextsDriverCommand::run(json::object()))["windows"].empty()) << "a window not shown reads nothing";
}

// The field that takes the keys typed now is marked, as Accessibility marks the focused element:
// the first responder of the key window, and nothing in a window that is not key.
TEST_F(TextsDriverCommandTest, TheViewThatTakesTheKeysIsMarkedFocused) {
    auto window = std::make_unique<Window>(appKitRectFromDesk(CGRect(100, 200, 400, 300), 1080), WindowStyle::titled);
    auto content = std::make_shared<RecordingView>(CGRect(), true);
    window->setContentView(content);
    auto name = TextField::textFieldWithString("name");
    name->setFrame(CGRect(10, 10, 100, 20));
    auto place = TextField::textFieldWithString("place");
    place->setFrame(CGRect(10, 40, 100, 20));
    content->addSubview(name);
    content->addSubview(place);
    auto other = std::make_unique<Window>(appKitRectFromDesk(CGRect(600, 200, 200, 100), 1080), WindowStyle::titled);
    other->setContentView(std::make_shared<RecordingView>(CGRect(), true));
    other->orderFront();
    window->makeKeyAndOrderFront();

    // The texts of the first window, "name" and "place", each with its mark or false.
    auto focusedTexts = [&] {
        std::map<std::string, bool> marks;
        const json answer = *TextsDriverCommand::run(json::object());
        for (const json& w : answer["windows"])
            if (w["window"] == window->windowNumber())
                for (const json& t : w["texts"]) marks[t["text"]] = t.value("focused", false);
        return marks;
    };
    using Marks = std::map<std::string, bool>;
    EXPECT_EQ(focusedTexts(), (Marks{{"name", false}, {"place", false}})) << "the window itself has the keys";
    ASSERT_TRUE(window->makeFirstResponder(place.get()));
    EXPECT_EQ(focusedTexts(), (Marks{{"name", false}, {"place", true}}));
    ASSERT_TRUE(window->makeFirstResponder(name.get()));
    EXPECT_EQ(focusedTexts(), (Marks{{"name", true}, {"place", false}}));
    other->makeKeyWindow();
    EXPECT_EQ(focusedTexts(), (Marks{{"name", false}, {"place", false}})) << "keys go to the other window";
}

}  // namespace
}  // namespace vorn::test
