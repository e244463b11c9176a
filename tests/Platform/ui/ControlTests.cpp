/*
 * Sends synthetic key, mouse and scroll events through the application to a window with one
 * focused text field, and checks what the controls make of them. A key goes first to buttons with
 * a matching key equivalent, then to the field, which either edits its text or offers a named
 * command to its delegate. The delegate records both kinds of result, so a test can also tell that
 * a key never arrived. Stack layout and labels are exercised by direct calls instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/ui/Button.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/StackView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

struct FieldDelegate : TextFieldDelegate {
    std::vector<std::string> commands;
    std::vector<std::string> texts;
    // Commands the delegate claims by returning true. A test that clears the set still gets every
    // command recorded, but the field then carries on with its own handling, such as sending its
    // action on Return.
    std::set<std::string> takes = {"moveUp:", "moveDown:", "insertTab:", "insertBacktab:", "insertNewline:", "cancelOperation:"};
    void controlTextDidChange(TextField& f) override { texts.push_back(f.stringValue()); }
    bool doCommandBySelector(TextField&, const std::string& selector) override {
        commands.push_back(selector);
        return takes.count(selector) > 0;
    }
};

class ControlTest : public UiTest {
protected:
    void SetUp() override {
        // Placed at the desk's top left on a 1080 pt high screen, so desk coordinates in the mouse
        // and scroll events equal distances from the window's left and top edges.
        window = std::make_unique<Window>(appKitRectFromDesk(CGRect(0, 0, 400, 300), 1080), WindowStyle::titled);
        field = std::make_shared<TextField>(CGRect(10, 10, 200, 24));
        field->delegate = &delegate;
        window->contentView()->addSubview(field);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(field.get());
    }
    void key(uint16_t code, std::string chars = "", uint64_t mods = 0) { app().sendEvent(Event::key(code, std::move(chars), mods)); }

    std::unique_ptr<Window> window;
    std::shared_ptr<TextField> field;
    FieldDelegate delegate;
};

TEST_F(ControlTest, EditingKeysReachTheDelegateAsCommands) {
    struct Case { uint16_t code; uint64_t mods; std::string selector; };
    std::vector<Case> cases = {
        {KeyCode::downArrow, 0, "moveDown:"},       {KeyCode::upArrow, 0, "moveUp:"},
        {KeyCode::tab, 0, "insertTab:"},            {KeyCode::tab, NSEventModifierFlagShift, "insertBacktab:"},
        {KeyCode::returnKey, 0, "insertNewline:"},  {KeyCode::escape, 0, "cancelOperation:"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the comparison also fails if one key sends two commands.
        delegate.commands.clear();
        key(c.code, "", c.mods);
        EXPECT_EQ(delegate.commands, std::vector<std::string>{c.selector}) << c.selector;
    }
    EXPECT_TRUE(delegate.texts.empty());
}

TEST_F(ControlTest, TypingAndDeletingChangeTheTextAndTellTheDelegate) {
    key(0, "a");
    key(11, "b");
    // Code 0 also typed "a" above: the inserted text comes from the event's characters, not from
    // its key code.
    key(0, "é");
    key(0, "x", NSEventModifierFlagCommand);  // a shortcut, not typing
    EXPECT_EQ(field->stringValue(), "abé");
    key(KeyCode::deleteBackward);
    // Moves the insertion point between "a" and "b" without a text change, so Z lands in the
    // middle and the delegate gets five texts for seven keys.
    key(KeyCode::leftArrow);
    key(0, "Z");
    EXPECT_EQ(field->stringValue(), "aZb");
    EXPECT_EQ(delegate.texts, (std::vector<std::string>{"a", "ab", "abé", "ab", "aZb"}));
}

TEST_F(ControlTest, DeleteRemovesAWholeCharacterAsTheUserSeesIt) {
    field->setStringValue("ok 👍🏽e\xCC\x81");  // thumbs up with skin tone, e + combining acute
    // One press must take the "e" and its accent together, three bytes in UTF-8, and the next the
    // thumb with its skin tone, two code points. Deleting by byte or code point would leave a bare
    // "e" or an untoned thumb.
    key(KeyCode::deleteBackward);
    EXPECT_EQ(field->stringValue(), "ok 👍🏽");
    key(KeyCode::deleteBackward);
    EXPECT_EQ(field->stringValue(), "ok ");
}

TEST_F(ControlTest, ReturnSendsTheActionWhenTheDelegateLeavesIt) {
    delegate.takes.clear();
    int sent = 0;
    field->action = [&](Control&) { sent++; };
    key(KeyCode::returnKey);
    EXPECT_EQ(sent, 1);
    // A disabled field sends no action, so the count stays at 1.
    field->setEnabled(false);
    key(KeyCode::returnKey);
    EXPECT_EQ(sent, 1);
}

TEST_F(ControlTest, ButtonsClickOnlyWhenReleasedInsideAndCheckBoxesFlip) {
    int clicks = 0;
    auto box = Button::checkbox("Private", [&](Control&) { clicks++; });
    box->setFrame(CGRect(10, 50, 100, 20));
    window->contentView()->addSubview(box);
    // Window content is unflipped: the box spans desk y 230…250 of the 300 pt window.
    app().sendEvent(at(EventType::leftMouseDown, 20, 240));
    // The release inside the box, not the press, completes the click, flips the state and runs the
    // action.
    app().sendEvent(at(EventType::leftMouseUp, 20, 240));
    EXPECT_EQ(box->state, ControlState::on);
    app().sendEvent(at(EventType::leftMouseDown, 20, 240));
    app().sendEvent(at(EventType::leftMouseUp, 300, 10));  // dragged off: no click
    EXPECT_EQ(box->state, ControlState::on);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlTest, KeyEquivalentsPressTheirButtonBeforeTheFieldSeesTheKey) {
    // The delegate records commands even when it claims none, so its empty list proves that the
    // button took Return before the field could turn it into "insertNewline:".
    delegate.takes.clear();
    int pressed = 0;
    auto ok = Button::withTitle("Save", [&](Control&) { pressed++; });
    ok->keyEquivalent = "\r";
    window->contentView()->addSubview(ok);
    key(KeyCode::returnKey);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(delegate.commands.empty());
    // A hidden button no longer answers to its key equivalent.
    ok->setHidden(true);
    key(KeyCode::returnKey);
    EXPECT_EQ(pressed, 1);
}

TEST_F(ControlTest, ScrollViewMovesItsDocumentWithinItsExtent) {
    auto scroll = std::make_shared<ScrollView>(CGRect(0, 0, 200, 100));
    auto doc = std::make_shared<View>(CGRect(0, 0, 200, 400));
    scroll->setDocumentView(doc);
    window->contentView()->addSubview(scroll);
    // The scroll view sits at the bottom of the unflipped content: desk y 200…300.
    app().sendEvent(Event::scroll(CGPoint{50, 250}, -120));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 120}));
    // A negative delta moves down the document. 120 + 1000 would be 1120, but the offset stops at
    // 300, the document's 400 less the 100 visible; the large positive delta below stops at 0 in
    // the same way.
    app().sendEvent(Event::scroll(CGPoint{50, 250}, -1000));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 300}));
    app().sendEvent(Event::scroll(CGPoint{50, 250}, 5000));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
}

TEST_F(ControlTest, VerticalStackPlacesFieldsTopDown) {
    // The height fits exactly: 25 + 8 + 25 = 58. Both fields start at the same origin, so the
    // first one's y of 33, which is 25 + 8, can only come from the layout pass.
    auto stack = std::make_shared<StackView>(CGRect(0, 0, 260, 58), StackOrientation::vertical);
    stack->spacing = 8;
    auto name = std::make_shared<TextField>(CGRect(0, 0, 260, 25));
    auto url = std::make_shared<TextField>(CGRect(0, 0, 260, 25));
    stack->addArrangedSubview(name);
    stack->addArrangedSubview(url);
    stack->layoutSubtreeIfNeeded();
    EXPECT_EQ(name->frame(), CGRect(0, 33, 260, 25));  // y up: the first sits at the top
    EXPECT_EQ(url->frame(), CGRect(0, 0, 260, 25));
}

TEST_F(ControlTest, LabelsNeitherEditNorTakeFocus) {
    auto label = TextField::labelWithString("NO WINDOW MATCHES");
    EXPECT_FALSE(label->acceptsFirstResponder());
    EXPECT_FALSE(label->isEditable);
    // Called directly, past the focus check, to show that the label itself refuses text.
    label->insertText("x");
    EXPECT_EQ(label->stringValue(), "NO WINDOW MATCHES");
}

}  // namespace
}  // namespace vorn::test
