#include <gtest/gtest.h>

#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

struct MenuLog : MenuDelegate {
    std::vector<std::string>* calls;
    explicit MenuLog(std::vector<std::string>* c) : calls(c) {}
    void menuWillOpen(Menu& m) override { calls->push_back("open " + m.title); }
    void menuDidClose(Menu& m) override { calls->push_back("close " + m.title); }
    void menuNeedsUpdate(Menu& m) override { calls->push_back("update " + m.title); }
};

using MenuTest = UiTest;

TEST_F(MenuTest, ChoosingByTagRunsTheClosureOfTheItemInItsSubmenu) {
    std::vector<std::string> ran;
    auto menu = Menu::make("VORN");
    menu->addItem("Ask the computer…", [&](MenuItem&) { ran.push_back("ask"); });
    auto focus = menu->addItem("Focus · Move");
    auto sub = Menu::make("Focus · Move");
    sub->addItem("focus next", [&](MenuItem& item) { ran.push_back("tag " + std::to_string(item.tag)); })->tag = 7;
    sub->addItem("focus prev", [&](MenuItem& item) { ran.push_back("tag " + std::to_string(item.tag)); })->tag = 8;
    focus->setSubmenu(sub);
    EXPECT_TRUE(menu->chooseTag(8));
    EXPECT_TRUE(menu->chooseTag(8));  // a closure is not used up
    EXPECT_FALSE(menu->chooseTag(99));
    EXPECT_EQ(ran, (std::vector<std::string>{"tag 8", "tag 8"}));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(sub->isOpen());
}

// Keys typed while a menu is tracked, each row a sequence from a freshly opened menu: the highlight
// skips what cannot be chosen and stops at the ends, Right and Left open and close the submenu,
// Return chooses or opens, Escape closes everything.
TEST_F(MenuTest, TheKeyboardMovesTheHighlightOpensSubmenusAndChooses) {
    using namespace KeyCode;
    std::vector<std::string> ran;
    auto menu = Menu::make("VORN");
    menu->addItem("header");  // no action: not choosable
    menu->addItem("ask", [&](MenuItem&) { ran.push_back("ask"); });
    menu->addItem(MenuItem::separator());
    menu->addItem("hidden", [&](MenuItem&) { ran.push_back("hidden"); })->isHidden = true;
    auto more = menu->addItem("more");
    auto sub = Menu::make("more");
    sub->addItem("off", [&](MenuItem&) { ran.push_back("off"); })->isEnabled = false;
    sub->addItem("deep", [&](MenuItem&) { ran.push_back("deep"); });
    more->setSubmenu(sub);

    struct Case {
        std::vector<uint16_t> keys;
        std::optional<size_t> highlighted;  // in the root, when it is still open
        bool subOpen;
        std::optional<size_t> subHighlighted;
        std::vector<std::string> ran;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, false, std::nullopt, {}},
        {{downArrow}, 1, false, std::nullopt, {}},
        {{downArrow, downArrow}, 4, false, std::nullopt, {}},
        {{downArrow, downArrow, downArrow}, 4, false, std::nullopt, {}},  // stays at the end
        {{upArrow}, 4, false, std::nullopt, {}},                          // from nothing: the last
        {{upArrow, upArrow, upArrow}, 1, false, std::nullopt, {}},
        {{upArrow, rightArrow}, 4, true, 1, {}},                          // the submenu's first choosable
        {{upArrow, returnKey}, 4, true, 1, {}},                           // Return opens it too
        {{upArrow, rightArrow, leftArrow}, 4, false, std::nullopt, {}},
        {{downArrow, rightArrow}, 1, false, std::nullopt, {}},            // no submenu there
        {{upArrow, rightArrow, returnKey}, std::nullopt, false, std::nullopt, {"deep"}},
        {{downArrow, returnKey}, std::nullopt, false, std::nullopt, {"ask"}},
        {{returnKey}, std::nullopt, false, std::nullopt, {}},             // nothing highlighted: closes
        {{upArrow, rightArrow, escape}, std::nullopt, false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        ran.clear();
        menu->open();
        for (uint16_t key : c.keys) EXPECT_TRUE(Menu::trackKey(key));
        std::string keys;
        for (uint16_t key : c.keys) keys += std::to_string(key) + " ";
        if (c.highlighted) {
            EXPECT_TRUE(menu->isOpen()) << keys;
            EXPECT_EQ(menu->highlightedIndex(), c.highlighted) << keys;
        } else if (!c.keys.empty()) {
            EXPECT_FALSE(menu->isOpen()) << keys;
        }
        EXPECT_EQ(sub->isOpen(), c.subOpen) << keys;
        if (c.subOpen) EXPECT_EQ(sub->highlightedIndex(), c.subHighlighted) << keys;
        EXPECT_EQ(ran, c.ran) << keys;
        Menu::closeTracked();
        EXPECT_FALSE(menu->highlightedIndex()) << "a menu opens without a highlight";
    }
    EXPECT_FALSE(Menu::trackKey(downArrow)) << "no menu tracked";
    menu->open();
    EXPECT_FALSE(Menu::trackKey(space)) << "a key that means nothing to a menu";
    Menu::closeTracked();
}

TEST_F(MenuTest, DelegateHearsUpdateOpenAndCloseAroundAChoice) {
    std::vector<std::string> calls;
    MenuLog log(&calls);
    auto menu = Menu::make("root");
    menu->delegate = &log;
    auto layoutItem = menu->addItem("Layout");
    auto layout = Menu::make("Layout");
    layout->delegate = &log;
    layoutItem->setSubmenu(layout);
    // The Layout submenu is filled each time it opens.
    struct Filler : MenuLog {
        using MenuLog::MenuLog;
        void menuNeedsUpdate(Menu& m) override {
            MenuLog::menuNeedsUpdate(m);
            m.removeAllItems();
            m.addItem("DWINDLE", [this](MenuItem&) { calls->push_back("picked"); });
        }
    } filler(&calls);
    layout->delegate = &filler;
    EXPECT_TRUE(menu->choose({"Layout", "DWINDLE"}));
    std::vector<std::string> expected = {"update root", "open root", "update Layout", "open Layout",
                                         "close Layout", "close root", "picked"};
    EXPECT_EQ(calls, expected);
}

TEST_F(MenuTest, DisabledSeparatorAndActionlessItemsCannotBeChosen) {
    int ran = 0;
    auto menu = Menu::make();
    auto header = menu->addItem("AI");  // no action: disabled by automatic enabling
    menu->addItem(MenuItem::separator());
    auto off = menu->addItem("Off", [&](MenuItem&) { ran++; });
    off->isEnabled = false;
    EXPECT_FALSE(menu->chooseTitle("AI"));
    EXPECT_FALSE(menu->chooseTitle("Off"));
    EXPECT_FALSE(menu->chooseTitle("missing"));
    EXPECT_FALSE(menu->isOpen());
    menu->autoenablesItems = false;
    EXPECT_TRUE(header->isEffectivelyEnabled());
    off->isEnabled = true;
    EXPECT_TRUE(menu->chooseTitle("Off"));
    EXPECT_EQ(ran, 1);
}

TEST_F(MenuTest, AttributedTitlesStatesAndRepresentedObjectsShowAndTravel) {
    auto menu = Menu::make();
    std::string picked;
    auto item = menu->addItem("ignored", [&](MenuItem& i) { picked = std::any_cast<std::string>(i.representedObject); });
    item->attributedTitle = AttributedString("WORK", TextAttributes{Font::system(13), Color::black()});
    item->representedObject = std::string("work");
    item->state = ControlState::on;
    menu->addItem(MenuItem::separator());
    menu->addItem("Quit", [](MenuItem&) {})->tag = 3;
    EXPECT_EQ(menu->outline(), "✓ WORK\n—\nQuit [3]\n");
    EXPECT_TRUE(menu->chooseTitle("WORK"));
    EXPECT_EQ(picked, "work");
}

TEST_F(MenuTest, DroppingAMenuReleasesItsClosuresCaptures) {
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    {
        auto menu = Menu::make();
        menu->addItem("x", [token](MenuItem&) {});
        token.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST_F(MenuTest, OpeningAnotherMenuClosesTheOneBeingTracked) {
    std::vector<std::string> calls;
    MenuLog log(&calls);
    auto a = Menu::make("a");
    a->delegate = &log;
    auto b = Menu::make("b");
    b->delegate = &log;
    a->open();
    b->popUp(nullptr, CGPoint{10, 1070}, nullptr);
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(Menu::tracked(), b);
    EXPECT_EQ(*b->popUpLocation(), (CGPoint{10, 10}));  // screen point (10, 1070) is desk (10, 10)
    EXPECT_EQ(calls, (std::vector<std::string>{"update a", "open a", "close a", "update b", "open b"}));
}

// A pop-up made by a caller that lets go of it right after popUp (a temporary) still shows and can
// be chosen from; once it closes nothing holds it any more.
TEST_F(MenuTest, APopUpLivesUntilItClosesWhoeverHoldsIt) {
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> captured = token;
    std::weak_ptr<Menu> shown;
    std::string picked;
    auto popUpTemporary = [&] {
        auto menu = Menu::make("pill");
        menu->addItem("End & Restart", [&, token](MenuItem&) { picked = "restart"; });
        shown = menu;
        menu->popUp(nullptr, CGPoint{10, 1070}, nullptr);
    };
    popUpTemporary();
    token.reset();
    ASSERT_FALSE(shown.expired()) << "the open pop-up is held by its tracking";
    ASSERT_EQ(Menu::tracked(), shown.lock());
    EXPECT_EQ(*Menu::tracked()->popUpLocation(), (CGPoint{10, 10}));
    EXPECT_TRUE(Menu::tracked()->chooseTitle("End & Restart"));
    EXPECT_EQ(picked, "restart");
    EXPECT_TRUE(shown.expired()) << "closed by the choice, it goes";
    EXPECT_TRUE(captured.expired());

    // Closed without a choice, or replaced by another menu, it goes as well.
    popUpTemporary();
    Menu::tracked()->close();
    EXPECT_TRUE(shown.expired());
    popUpTemporary();
    auto other = Menu::make("other");
    other->open();
    EXPECT_TRUE(shown.expired());
}

// A delegate is held weakly: one that goes while its menu is open is never called again.
TEST_F(MenuTest, ADelegateThatGoesWhileItsMenuIsOpenIsNotCalled) {
    std::vector<std::string> calls;
    auto menu = Menu::make("pill");
    auto sub = Menu::make("sub");
    menu->addItem("More")->setSubmenu(sub);
    {
        auto log = std::make_unique<MenuLog>(&calls);
        menu->delegate = log.get();
        sub->delegate = log.get();
        menu->popUp(nullptr, CGPoint{10, 1070}, nullptr);
        menu->openSubmenu("More");
    }
    EXPECT_EQ(menu->delegate, nullptr);
    EXPECT_EQ(sub->delegate, nullptr);
    menu->close();
    EXPECT_EQ(calls, (std::vector<std::string>{"update pill", "open pill", "update sub", "open sub"}));
}

TEST_F(MenuTest, AnActionThatReplacesTheMenuRunsSafely) {
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    int rebuilds = 0;
    std::function<std::shared_ptr<Menu>()> makeMenu = [&]() {
        auto m = Menu::make("status");
        m->addItem("Rebuild", [&](MenuItem&) {
            rebuilds++;
            item->menu = makeMenu();  // the menu that ran this goes away
        });
        return m;
    };
    item->menu = makeMenu();
    EXPECT_TRUE(item->click());
    EXPECT_TRUE(Menu::tracked());
    EXPECT_TRUE(Menu::tracked()->chooseTitle("Rebuild"));
    EXPECT_TRUE(item->menu->chooseTitle("Rebuild"));
    EXPECT_EQ(rebuilds, 2);
}

// The application rebuilds its status menu while it shows (a setting reloaded): the old one, held
// open by its tracking, closes rather than stay on the screen and answer the driver with stale items;
// a pop-up owned by nobody stays open.
TEST_F(MenuTest, AStatusMenuReplacedWhileItShowsCloses) {
    std::vector<std::string> calls;
    MenuLog log(&calls);
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    item->menu = Menu::make("old");
    item->menu->delegate = &log;
    ASSERT_TRUE(item->click());
    std::weak_ptr<Menu> old = item->menu;
    ASSERT_EQ(Menu::tracked(), old.lock());

    item->menu = Menu::make("new");
    EXPECT_EQ(Menu::tracked(), nullptr);
    EXPECT_TRUE(old.expired()) << "nothing holds the replaced menu";
    EXPECT_EQ(calls, (std::vector<std::string>{"update old", "open old", "close old"}));
    ASSERT_TRUE(item->click());
    EXPECT_EQ(Menu::tracked(), item->menu);

    // A removed item takes its open menu with it.
    StatusBar::system().removeStatusItem(item.get());
    item.reset();
    EXPECT_EQ(Menu::tracked(), nullptr);

    auto popUp = Menu::make("pill");
    popUp->popUp(nullptr, CGPoint{10, 1070}, nullptr);
    popUp.reset();
    EXPECT_NE(Menu::tracked(), nullptr);
}

TEST_F(MenuTest, StatusItemShowsItsImageAndSendsItsActionWithoutAMenu) {
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    EXPECT_EQ(item->width(), 0);
    int clicks = 0;
    item->button().action = [&](Control&) { clicks++; };
    EXPECT_TRUE(item->click());
    EXPECT_EQ(clicks, 1);
    StatusItem square(StatusItem::squareLength);
    EXPECT_EQ(square.width(), StatusBar::thickness);
    EXPECT_EQ(StatusBar::system().items().size(), 1u);
    StatusBar::system().removeStatusItem(item.get());
    EXPECT_TRUE(StatusBar::system().items().empty());
}

}  // namespace
}  // namespace vorn::test
