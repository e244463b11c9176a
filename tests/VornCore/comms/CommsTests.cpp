// Recognising banners in Notification Center snapshots and the comms queue's decisions.
#include "VornCore/comms/Comms.h"
#include "VornCore/comms/CommsQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

// The identifier, "title" or "body", tells the parts of a banner apart. The value is optional so
// that a test can build a title node that is present but holds no text.
AXNode child(const std::string& identifier, std::optional<std::string> value) {
    AXNode n;
    n.role = "AXStaticText";
    n.identifier = identifier;
    n.value = std::move(value);
    return n;
}

// The subrole is what marks the node as a banner, a stack or an alert; the role is a plain AXGroup
// in each case. The ref is expected to reach the resulting item unchanged.
AXNode banner(const std::string& id, const std::string& subrole, const std::string& description,
              std::vector<std::string> actions, std::vector<AXNode> children, std::int64_t ref = 1) {
    AXNode n;
    n.role = "AXGroup";
    n.subrole = subrole;
    n.identifier = id;
    n.description = description;
    n.actions = std::move(actions);
    n.children = std::move(children);
    n.ref = ref;
    return n;
}

// The description joins app, title and body with ", " and the children repeat title and body,
// which is what lets the app name be cut out. AXPress is there as an action that must not be taken
// for the dismissing one.
AXNode mailBanner(const std::string& id, std::int64_t ref = 1) {
    return banner(id, "AXNotificationCenterBanner", "Mail, Weekly figures, All attached",
                  {"AXPress", "Name:Close\nTarget:0x0\nSelector:(null)"},
                  {child("title", "Weekly figures"), child("body", "All attached")}, ref);
}

AXNode root(std::vector<AXNode> children) {
    AXNode n;
    n.role = "AXApplication";
    n.children = std::move(children);
    return n;
}

// Without a dismissAction the queue can still file the item, but its decision then carries false
// as the first flag.
CommsItem item(const std::string& id, const std::string& app, bool dismissable = true) {
    CommsItem i;
    i.id = id;
    i.app = app;
    if (dismissable) i.dismissAction = "Close";
    return i;
}

// Comparing identifiers alone checks membership and order in one step.
std::vector<std::string> ids(const std::vector<CommsItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

}  // namespace

// Banners are sought at different depths, and the results follow the order of the tree: those
// inside the group first, then the alert beside it.
TEST(Comms, RecognisesBanners) {
    AXNode stack = banner("s1", "AXNotificationCenterBannerStack", "Messages, Ann, hi, stacked",
                          {"Name:Close\nTarget:1", "Name:Clear All\nTarget:2"}, {child("title", "Ann"), child("body", "hi")}, 7);
    AXNode alert = banner("a1", "AXNotificationCenterAlert", "Calendar, Standup", {"Close"}, {child("title", "Standup")});
    AXNode nested = banner("n1", "AXNotificationCenterBanner", "Inner, x, y", {}, {});
    AXNode outer = mailBanner("m1", 3);
    outer.children.push_back(nested);  // never reached: the walk stops at a banner
    AXNode noID = banner("", "AXNotificationCenterBanner", "Lost, a, b", {}, {});
    // A banner without an identifier gives no item, yet it still ends the walk: the complete
    // banner placed below it must not appear in the result.
    noID.children.push_back(mailBanner("hidden"));
    AXNode group;
    group.role = "AXGroup";
    group.children = {outer, noID, stack};
    auto found = Comms::items(root({group, alert}));
    ASSERT_EQ(ids(found), (std::vector<std::string>{"m1", "s1", "a1"}));
    EXPECT_EQ(found[0], (CommsItem{"m1", "Mail", "Weekly figures", "All attached", false, 3,
                                   "Name:Close\nTarget:0x0\nSelector:(null)"}));
    // Cutting ", stacked" and then ", Ann, hi" from the description leaves "Messages".
    EXPECT_EQ(found[1].app, "Messages");
    EXPECT_TRUE(found[1].stacked);
    // For a stack, Clear All is chosen even though Close stands before it in the list.
    EXPECT_EQ(found[1].dismissAction, "Name:Clear All\nTarget:2");
    EXPECT_EQ(found[1].ref, 7);
    EXPECT_EQ(found[2].app, "Calendar");
    EXPECT_EQ(found[2].body, "");
    EXPECT_EQ(found[2].dismissAction, "Close");
}

TEST(Comms, BannerDetails) {
    // A stack that offers only Close has nothing that clears it.
    auto stack = Comms::item(banner("s", "AXNotificationCenterBannerStack", "X, stacked", {"Close"}, {}));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->dismissAction, std::nullopt);
    // The first matching action in list order is kept in its raw form.
    EXPECT_EQ(Comms::item(banner("b", "AXNotificationCenterBanner", "X", {"Close", "Name:Close\nT"}, {}))->dismissAction,
              "Close");
    // actionName() reads both forms as "Close", so position alone decides, and the test tries both
    // orders.
    EXPECT_EQ(Comms::item(banner("b", "AXNotificationCenterBanner", "X", {"Name:Close\nT", "Close"}, {}))->dismissAction,
              "Name:Close\nT");
    // A title child without a value ends the search for the title.
    auto title = Comms::item(banner("b", "AXNotificationCenterBanner", "X", {},
                                    {child("title", std::nullopt), child("title", "late"), child("body", "b")}));
    EXPECT_EQ(title->title, "");
    EXPECT_EQ(title->body, "b");
    // Deeper descendants are not searched.
    AXNode wrapper;
    wrapper.children = {child("title", "deep")};
    EXPECT_EQ(Comms::item(banner("b", "AXNotificationCenterBanner", "X", {}, {wrapper}))->title, "");
    // An empty description still yields an item, with an empty app name.
    EXPECT_EQ(Comms::item(banner("b", "AXNotificationCenterBanner", "", {}, {}))->app, "");
}

// The app name may hold commas itself, so the known ending is cut off first: "Build, Test, Job
// done, 3 warnings" less ", Job done, 3 warnings" leaves "Build, Test". When the ending does not
// match, because the title is empty or the stacked flag is unset, the text before the first comma
// is used, here "Build".
TEST(Comms, AppAndActionNames) {
    struct Case {
        const char* description;
        const char* title;
        const char* body;
        bool stacked;
        const char* app;
    };
    const Case cases[] = {
        {"Mail, Weekly figures, All attached", "Weekly figures", "All attached", false, "Mail"},
        {"Build, Test, Job done, 3 warnings", "Job done", "3 warnings", false, "Build, Test"},
        {"Build, Test, Job done, 3 warnings", "", "3 warnings", false, "Build"},
        {"Build, Test, Job done, 3 warnings, stacked", "Job done", "3 warnings", true, "Build, Test"},
        {"Build, Test, Job done, 3 warnings, stacked", "Job done", "3 warnings", false, "Build"},
        {"Solo", "", "", false, "Solo"},
        {"", "x", "y", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Comms::appName(c.description, c.title, c.body, c.stacked), c.app) << c.description;
    EXPECT_EQ(Comms::actionName("Close"), "Close");
    EXPECT_EQ(Comms::actionName("Name:Close\nTarget:0x1"), "Close");
    EXPECT_EQ(Comms::actionName("Name:Clear All"), "Clear All");
    // The prefix is case-sensitive; without it the whole text is the name.
    EXPECT_EQ(Comms::actionName("name:Close"), "name:Close");
}

TEST(Comms, FullListOpen) {
    AXNode editor;
    editor.identifier = "widget-editor-button";
    AXNode deep;
    // The button sits two levels below the root, behind an empty sibling, so the search has to
    // cover the whole tree and not just the first branch.
    deep.children = {AXNode{}, editor};
    EXPECT_TRUE(Comms::listIsOpen(root({mailBanner("m"), deep})));
    EXPECT_FALSE(Comms::listIsOpen(root({mailBanner("m")})));
    // The node passed in is itself examined, not only its descendants.
    EXPECT_TRUE(Comms::listIsOpen(editor));
}

// The two flags of file() are independent: the first says whether the banner can be dismissed, the
// second whether it is muted. A muted banner without a dismiss action gives file(false, true).
TEST(CommsQueue, OfferDecisions) {
    using D = CommsQueue::Decision;
    struct Case {
        std::optional<CommsRoute> route;
        bool listOpen;
        bool dismissable;
        D decision;
        std::size_t filed;
    };
    const Case cases[] = {
        {std::nullopt, false, true, D::ignore(), 0},
        {CommsRoute::pass, false, true, D::ignore(), 0},
        {CommsRoute::route, false, true, D::file(true, false), 1},
        {CommsRoute::mute, false, true, D::file(true, true), 1},
        {CommsRoute::route, false, false, D::file(false, false), 1},
        {CommsRoute::mute, false, false, D::file(false, true), 1},
        {CommsRoute::route, true, true, D::ignore(), 0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh queue, because "b1" stays judged once it has been offered.
        CommsQueue q;
        if (c.route) q.routes["Mail"] = *c.route;
        EXPECT_EQ(q.offer(item("b1", "Mail", c.dismissable), c.listOpen), c.decision);
        EXPECT_EQ(q.unread(), c.filed);
        EXPECT_EQ(q.knownApps(), (std::set<std::string>{"Mail"}));  // always learned
        // Judged once: a second offer is ignored whatever changed since.
        q.routes["Mail"] = CommsRoute::route;
        // The app is now routed and the list closed, which would file a new banner; only the
        // remembered identifier makes this one ignored.
        EXPECT_EQ(q.offer(item("b1", "Mail"), false), D::ignore());
        EXPECT_EQ(q.unread(), c.filed);
    }
}

TEST(CommsQueue, BaselineGroupsAndClearing) {
    CommsQueue q;
    q.routes = {{"X", CommsRoute::route}, {"Y", CommsRoute::mute}, {"mail", CommsRoute::route}, {"Mail", CommsRoute::route}};
    // Baseline items count as judged and their apps become known, but they are not filed, so "old"
    // is absent from the items below.
    q.baseline({item("old", "Z")});
    EXPECT_EQ(q.offer(item("old", "Z"), false), CommsQueue::Decision::ignore());
    EXPECT_TRUE(q.knownApps().count("Z"));
    q.offer(item("A", "X"), false);
    q.offer(item("B", "Y"), false);
    q.offer(item("C", "X"), false);
    // The newest item comes first.
    EXPECT_EQ(ids(q.items()), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(q.unread(), 3u);  // the muted one counts
    // Groups are ordered by their newest item and keep that order inside: C puts X ahead of Y, and
    // A joins X although B arrived between them.
    auto groups = q.grouped();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "X");
    EXPECT_EQ(ids(groups[0].second), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(groups[1].first, "Y");
    EXPECT_EQ(ids(groups[1].second), (std::vector<std::string>{"B"}));
    q.offer(item("M1", "Mail"), false);
    q.offer(item("m1", "mail"), false);
    // App names are matched with their case, so "m1" goes and "M1" stays.
    q.clear(std::string("mail"));
    EXPECT_EQ(ids(q.items()), (std::vector<std::string>{"M1", "C", "B", "A"}));
    q.remove("C");
    // Removing an unknown identifier changes nothing.
    q.remove("nothing");
    EXPECT_EQ(ids(q.items()), (std::vector<std::string>{"M1", "B", "A"}));
    // Without an app every item goes, but routes and the record of judged identifiers survive;
    // otherwise a banner still on screen could be filed again.
    q.clear(std::nullopt);
    EXPECT_TRUE(q.items().empty());
    EXPECT_TRUE(q.grouped().empty());
    EXPECT_EQ(q.routes.size(), 4u);
    EXPECT_EQ(q.offer(item("A", "X"), false), CommsQueue::Decision::ignore());  // still judged
    q.learn({"Q", "R"});
    EXPECT_TRUE(q.knownApps().count("Q"));
    // An app with no stored route is treated as pass.
    EXPECT_EQ(q.route("nobody"), CommsRoute::pass);
}

TEST(CommsQueue, RouteRawValues) {
    EXPECT_EQ(commsRouteFromRaw("mute"), CommsRoute::mute);
    // Raw names are matched exactly; another case yields no route instead of a default.
    EXPECT_EQ(commsRouteFromRaw("Mute"), std::nullopt);
    // The positions are fixed as well as the names, so reordering the array fails here.
    EXPECT_EQ(rawValue(allCommsRoutes[0]), "route");
    EXPECT_EQ(rawValue(allCommsRoutes[2]), "pass");
}
