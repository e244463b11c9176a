// The comms card: its pull-out (or plain appearance under Reduce Motion), and its rows' actions
// with tags gone stale.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

TEST_F(CardsDesk, CommsPullsOutOrAppearsWithReduceMotion) {
    cards->commsCard.toggle(Rect{0, 400, 40, 40});
    ASSERT_TRUE(cards->panel());
    EXPECT_EQ(cards->panel()->alphaValue(), 0);
    // The pull-out starts at alpha 0 and moves with the test's clock; 0.3 seconds are enough to
    // bring it to its final frame.
    advance(0.3);
    // The anchor spans x 0 to 40, so the card's left edge lands 6 points beyond it, at 46; its y
    // is the anchor's own 400.
    EXPECT_EQ(cards->panel()->frame(), CGRect(46, 400, 420, 120));
    EXPECT_EQ(cards->panel()->alphaValue(), 1);
    cards->close();
    MotionPreference::setReduceMotion(true);
    // No advance follows this toggle: with Reduce Motion the final frame and full alpha must be
    // there at once.
    cards->commsCard.toggle(Rect{0, 400, 40, 40});
    EXPECT_EQ(cards->panel()->frame(), CGRect(46, 400, 420, 120));
    EXPECT_EQ(cards->panel()->alphaValue(), 1);
    MotionPreference::setReduceMotion(false);
}

TEST_F(CardsDesk, CommsRowsActionsAndStaleTags) {
    auto item = [](std::string id, std::string title, std::string body) {
        CommsItem i;
        i.id = std::move(id);
        i.title = std::move(title);
        i.body = std::move(body);
        return i;
    };
    // Flattened, the items take row tags 0, 1 and 2 for ids 1, 2 and 3; the groups take tags 0 for
    // Mail and 1 for Chat.
    InfoCards::CommsGroups groups = {{"Mail", {item("1", "Ann", "hi"), item("2", "Bob", "")}}, {"Chat", {item("3", "Cy", "yo")}}};
    std::vector<std::string> calls;
    cards->comms = [&] { return groups; };
    cards->blocked = [] { return std::vector<std::string>{"ZED"}; };
    cards->onCommsClear = [&](const std::optional<std::string>& app) {
        calls.push_back("clear " + app.value_or("*"));
        // Erasing the group here is what lets the rebuilt card come up without it.
        if (app) std::erase_if(groups, [&](auto& g) { return g.first == *app; });
    };
    cards->onCommsRemove = [&](const std::string& id) { calls.push_back("drop " + id); };
    cards->onCommsOpen = [&](const std::string& app) { calls.push_back("open " + app); };
    cards->onBlockedOpen = [&](int i) { calls.push_back("agent " + std::to_string(i)); };
    MotionPreference::setReduceMotion(true);
    cards->commsCard.toggle(bar);
    EXPECT_EQ(cards->panel()->frame().height(), 24 * 7 + 96);
    EXPECT_EQ(cards->commsCard.commsIDs, (std::vector<std::string>{"1", "2", "3"}));
    cards->commsCard.commsClearApp(1);
    EXPECT_EQ(cards->showing(), "comms") << "rebuilt in place";
    EXPECT_EQ(cards->commsCard.commsApps, (std::vector<std::string>{"Mail"}));
    // After the rebuild two ids are left, so tag 7 matches no row and adds nothing to the calls,
    // while tag 1 is id 2.
    cards->commsCard.commsDrop(7);  // stale
    cards->commsCard.commsDrop(1);
    // Opening an app clears it first, then opens it and closes the card, hence the last two
    // entries of the calls.
    cards->commsCard.commsOpen(0);
    EXPECT_EQ(cards->showing(), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"clear Chat", "drop 2", "clear Mail", "open Mail"}));
    MotionPreference::setReduceMotion(false);
}

}  // namespace
}  // namespace vorn::test
