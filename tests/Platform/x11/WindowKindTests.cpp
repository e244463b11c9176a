/*
 * Checks how a client's window type names and its transient mark decide whether the window is
 * managed, which accessibility subrole it gets and whether it floats. It also checks how
 * _NET_WM_STATE names turn into flags and back into names. The classification table doubles as the
 * reference for WindowKind::knownTypes(), so a type added on one side must be added on the other.
 */
#include "Platform/x11/WindowKind.h"

#include <gtest/gtest.h>

#include <set>

namespace vorn::x11 {
namespace {

TEST(WindowKind, AWindowTypeAndTransientForGiveTheSubroleAndWhetherItTiles) {
    struct Case {
        std::vector<std::string> types;
        bool transient;
        bool managed;
        const char* subrole;
        bool floats;
    };
    // Being transient turns an untyped or normal window into a floating dialog. Docks and desktops
    // are not managed, so their subrole is empty and they do not count as floating.
    const Case cases[] = {
        {{}, false, true, "AXStandardWindow", false},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, false, true, "AXStandardWindow", false},
        {{}, true, true, "AXDialog", true},
        {{"_NET_WM_WINDOW_TYPE_NORMAL"}, true, true, "AXDialog", true},
        {{"_NET_WM_WINDOW_TYPE_DIALOG"}, false, true, "AXDialog", true},
        {{"_NET_WM_WINDOW_TYPE_UTILITY"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_TOOLBAR"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_MENU"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_POPUP_MENU"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_TOOLTIP"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_COMBO"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_DND"}, false, true, "AXFloatingWindow", true},
        {{"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, false, true, "AXSystemDialog", true},
        {{"_NET_WM_WINDOW_TYPE_SPLASH"}, false, true, "AXSystemDialog", true},
        {{"_NET_WM_WINDOW_TYPE_DOCK"}, false, false, "", false},
        {{"_NET_WM_WINDOW_TYPE_DESKTOP"}, false, false, "", false},
        // The first type the manager knows counts; private ones before it are skipped.
        {{"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DIALOG"}, false, true, "AXDialog", true},
        {{"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL"}, false, true, "AXFloatingWindow", true},
    };
    for (const Case& c : cases) {
        auto k = WindowKind::classify(c.types, c.transient);
        // An untyped row has no first name to show, so it needs a label of its own; calling
        // front() on an empty vector is undefined.
        std::string what = (c.types.empty() ? "untyped" : c.types.front()) + (c.transient ? " transient" : "");
        EXPECT_EQ(k.managed, c.managed) << what;
        EXPECT_EQ(k.subrole, c.subrole) << what;
        EXPECT_EQ(k.floats, c.floats) << what;
    }
    // A dock and a desktop give the same three values in the table, so this flag is what marks the
    // dock.
    EXPECT_TRUE(WindowKind::classify({"_NET_WM_WINDOW_TYPE_DOCK"}, false).dock);
    // The types the manager lists as supported are exactly those the cases above tell apart.
    std::set<std::string> tried, known(WindowKind::knownTypes().begin(), WindowKind::knownTypes().end());
    // Rows with two types are left out because one of them holds a private type that is not among
    // the known ones.
    for (const Case& c : cases)
        if (c.types.size() == 1) tried.insert(c.types.front());
    EXPECT_EQ(tried, known);
}

TEST(WindowKind, NetWmStateReadsTheFlagsItKnowsAndWritesThemBack) {
    // STICKY is not kept as a flag, so it is missing from the names written back.
    auto s = NetWmState::fromNames({"_NET_WM_STATE_MODAL", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_FULLSCREEN"});
    EXPECT_TRUE(s.modal);
    EXPECT_TRUE(s.fullScreen);
    EXPECT_FALSE(s.hidden);
    // names() writes in an order of its own: MODAL was given first, yet FULLSCREEN comes out
    // first.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MODAL"}));
    NetWmState all{true, true, true, true, true};
    // This round trip can hold only while `focused` is not among the five flags set, because its
    // name is written but not read.
    EXPECT_EQ(NetWmState::fromNames(all.names()).names(), all.names());
    EXPECT_TRUE(NetWmState::fromNames({}).names().empty());
    // Which window has the keys is the manager's to say: a client's claim is not read, and the mark is
    // written back after the others.
    EXPECT_FALSE(NetWmState::fromNames({"_NET_WM_STATE_FOCUSED"}).focused);
    NetWmState focused;
    focused.focused = true;
    focused.demandsAttention = true;
    // `focused` was set first and still comes last, so the order does not follow the assignments.
    EXPECT_EQ(focused.names(), (std::vector<std::string>{"_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_WM_STATE_FOCUSED"}));
}

}  // namespace
}  // namespace vorn::x11
