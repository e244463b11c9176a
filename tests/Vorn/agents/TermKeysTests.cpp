// The terminal view's Command-key shortcuts and the tile window's card: ⌘C copies a selection or
// beeps, ⌘V pastes, ⌘A selects all, other chords and other first responders go to the base class,
// Caps Lock changes nothing; a card without a layout callback moves none of its subviews.
#include <gtest/gtest.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/TermTileCard.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/agents/VornTerminalView.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

// A view the key equivalent reaches when the terminal hands it on: it counts what it gets.
class Counter : public View {
public:
    using View::View;
    int got = 0;
    bool acceptsFirstResponder() const override { return true; }
    bool performKeyEquivalent(const Event&) override {
        ++got;
        return false;
    }
};

struct TermKeys : DeskHome {
    std::shared_ptr<TermWindow> window =
        std::make_shared<TermWindow>(CGRect(0, 0, 400, 300), WindowStyle::resizable);
    std::shared_ptr<View> root = std::make_shared<View>(CGRect(0, 0, 400, 300));
    std::shared_ptr<VornTerminalView> term = std::make_shared<VornTerminalView>(CGRect(0, 0, 400, 200));
    std::shared_ptr<Counter> other = std::make_shared<Counter>(CGRect(0, 200, 400, 100));
    TermKeys() {
        window->setContentView(root);
        root->addSubview(term);
        root->addSubview(other);
        window->makeFirstResponder(term.get());
        SystemBeep::reset();
        term->feed("copy me");
    }
    static Event chord(const std::string& key, uint64_t modifiers) {
        Event e = Event::key(0, key, modifiers);
        e.charactersIgnoringModifiers = key;
        return e;
    }
};

TEST_F(TermKeys, TheTileWindowTakesTheFocusWithoutATitleBar) {
    EXPECT_TRUE(window->canBecomeKey());
    EXPECT_TRUE(window->canBecomeMain());
    EXPECT_EQ(window->className(), "TermWindow");
}

TEST_F(TermKeys, CommandCCopiesOrBeeps) {
    const uint64_t cmd = NSEventModifierFlagCommand;
    EXPECT_TRUE(term->performKeyEquivalent(chord("c", cmd)));
    EXPECT_EQ(SystemBeep::count(), 1u) << "nothing selected";
    term->select(0, 0, 0, 3);
    EXPECT_TRUE(term->performKeyEquivalent(chord("c", cmd | NSEventModifierFlagCapsLock)))
        << "Caps Lock is no modifier of the chord";
    EXPECT_EQ(SystemBeep::count(), 1u);
    EXPECT_EQ(Pasteboard::general().string(), "copy");
    EXPECT_TRUE(term->performKeyEquivalent(chord("a", cmd)));
    EXPECT_EQ(term->selectedText().rfind("copy me\n", 0), 0u) << "every row, from the top";
}

TEST_F(TermKeys, OtherChordsAndOtherRespondersGoToTheBase) {
    const uint64_t cmd = NSEventModifierFlagCommand;
    struct Case {
        std::string key;
        uint64_t modifiers;
    };
    for (const Case& c : std::vector<Case>{{"c", cmd | NSEventModifierFlagShift},
                                           {"v", cmd | NSEventModifierFlagOption},
                                           {"a", cmd | NSEventModifierFlagControl},
                                           {"x", cmd},
                                           {"", cmd}}) {
        EXPECT_FALSE(term->performKeyEquivalent(chord(c.key, c.modifiers))) << c.key << " " << c.modifiers;
    }
    EXPECT_EQ(SystemBeep::count(), 0u);
    // With another view first responder, ⌘V is not the terminal's: the window hands it on.
    Pasteboard::general().clearContents();
    Pasteboard::general().setString("pasted");
    window->makeFirstResponder(other.get());
    EXPECT_FALSE(window->performKeyEquivalent(chord("v", cmd)));
    EXPECT_EQ(other->got, 1);
}

TEST_F(TermKeys, ACardWithoutLayoutMovesNothing) {
    auto card = std::make_shared<TermTile::Card>(CGRect(0, 0, 300, 200));
    auto child = std::make_shared<View>(CGRect(10, 10, 50, 50));
    card->addSubview(child);
    card->setFrameSize(CGSize(600, 400));
    EXPECT_EQ(child->frame(), CGRect(10, 10, 50, 50));
    std::vector<CGSize> sizes;
    card->onLayout = [&](CGSize size) { sizes.push_back(size); };
    card->setFrameSize(CGSize(500, 300));
    EXPECT_EQ(sizes, (std::vector<CGSize>{CGSize(500, 300)}));
    EXPECT_FALSE(card->isFlipped());
}

}  // namespace
}  // namespace vorn::test
