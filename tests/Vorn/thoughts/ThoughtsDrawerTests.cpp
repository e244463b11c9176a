// The thoughts drawer as a view: the rebuild signature, order and selection across rebuilds, the
// counts line and its flash, row cells, the idea menus per status, the jot field's keys, the pills,
// what OPEN opens, the drawer switch, and the ideas drawer in the agent tile's slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/ScrollView.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/ideas/IdeaStamps.h"
#include "tests/support/TestSupport.h"

using namespace vorn;
using namespace std::chrono;

namespace {

// Drives a real drawer without a window, on a clock the tests step by hand, with HOME in a
// temporary folder. The drawer's callbacks append short strings to calls, so one comparison checks
// both which actions ran and their order. Member order matters: home is needed by env and root,
// and clock by loop.
struct ThoughtsDrawerTest : ::testing::Test {
    test::TempDir home{"vorn-tdr"};
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::string root = home / "shop";
    std::shared_ptr<ThoughtsDrawer> drawer;
    IdeaSidecar sidecar;
    // The drawer compares this number to decide whether to rebuild. A test that alters sidecar
    // after a refresh has to raise it, or the next unforced refresh may keep the old rows.
    int version = 0;
    std::vector<std::string> calls;

    void SetUp() override {
        Log::resetForTesting();
        RunLoop::setMain(&loop);
        Paths::makeDirectories(root + "/.drane");
        drawer = std::make_shared<ThoughtsDrawer>(CGRect(0, 0, 300, 560));
        // No window lays the view out here, so it is done by hand before a test looks at frames or
        // pills.
        drawer->layout();
        drawer->onOpen = [this](const std::string& p) { calls.push_back("open " + p); };
        drawer->onJot = [this](const std::string& t) { calls.push_back("jot " + t); };
        drawer->onRefine = [this](int64_t id) { calls.push_back("refine " + std::to_string(id)); };
        drawer->onHand = [this](int64_t id, const std::string& how) { calls.push_back("hand " + std::to_string(id) + " " + how); };
        drawer->onMark = [this](int64_t id, Ideas::Status s) {
            calls.push_back("mark " + std::to_string(id) + " " + std::string(rawValue(s)));
        };
    }
    // The drawer goes first, then drain runs what is still queued while the loop is main. The main
    // pointer is cleared last because loop is a member and dies with the fixture.
    void TearDown() override {
        drawer.reset();
        loop.drain();
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
    }
    // Stamps are counted back from the manual clock, so the ages shown in rows, such as 15d, do
    // not depend on the real time.
    std::string stamp(seconds ago) const { return Ideas::utcStamp(clock->wallNow() - ago); }
    // An ASSERT inside a helper returns from the helper alone; the test is marked failed but runs
    // on.
    void write(const std::string& text) { ASSERT_TRUE(writeFileAtomically(Ideas::file(root), text)); }
    // Without r the fixture's root is used, so this helper cannot express "no project"; tests of
    // that case call the drawer directly. The lambda tells the drawer which partner sessions are
    // running: just the one named "live".
    void refresh(bool force = false, std::optional<std::string> r = std::nullopt) {
        drawer->refresh(r ? r : std::optional(root), sidecar, version, [](const std::string& id) { return id == "live"; }, force);
    }
    std::vector<int64_t> listed() const {
        std::vector<int64_t> out;
        for (const auto& row : drawer->rows) out.push_back(row.idea.id);
        return out;
    }
    std::string sub() const { return drawer->sub->stringValue(); }
    // Selects by idea id because row numbers shift with the sort order. An id that is not listed
    // leaves the selection as it was.
    void select(int64_t id) {
        for (size_t i = 0; i < drawer->rows.size(); ++i)
            if (drawer->rows[i].idea.id == id) drawer->table->selectRow(int(i));
    }
    // Separators become a dash entry, so the expected lists also pin down where the menu is
    // divided.
    std::vector<std::string> titles(const Menu& menu) const {
        std::vector<std::string> out;
        for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "—" : item->title);
        return out;
    }
    // One idea each in promoted and done, two in the inbox. Seven and five are both 15 days old,
    // so a test can show that age dims an inbox row but not a promoted one; the done idea stays
    // hidden until showAll is set.
    std::string fourIdeas() const {
        return "## Inbox\n- [ ] three  <!--id:3 ts:" + stamp(hours(1)) + "-->\n- [ ] seven  <!--id:7 ts:" + stamp(days(15)) +
               "-->\n\n## Promoted\n- [x] five  <!--id:5 ts:" + stamp(days(15)) +
               " spec:specs/5-five.md-->\n\n## Done\n- [x] two  <!--id:2 ts:" + stamp(hours(2)) + "-->\n";
    }
};

}  // namespace

// The tests poll refresh as a timer would, and it must be cheap when nothing changed. Each step
// damages the drawer's rows or counts first: damage still there afterwards proves no rebuild, and
// repaired rows prove one.
TEST_F(ThoughtsDrawerTest, RebuildsOnlyWhenSomethingItReadsChanged) {
    write(fourIdeas());
    refresh();
    // Promoted ideas come before the inbox, and within the inbox the higher id is first: 5, then 7
    // and 3, although the file has three before seven.
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7, 3}));
    EXPECT_EQ(sub(), "2 INBOX \u00B7 1 REFINING");
    EXPECT_EQ(drawer->header->stringValue(), "THOUGHTS \u00B7 SHOP");

    // Nothing changed and not forced: nothing is touched, not even the selection or the counts.
    drawer->table->deselectAll();
    // Impossible counts act as a marker, since a rebuild would overwrite them with the real ones.
    drawer->counts = {9, 9, 9};
    drawer->rows.pop_back();
    refresh();
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7}));
    EXPECT_EQ(drawer->counts, (ThoughtsDrawerRows::Counts{9, 9, 9}));
    refresh(true);
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7, 3})) << "a forced refresh always rebuilds";

    // The store's version, the file's modification time, or showing everything make the next tick rebuild.
    drawer->rows.clear();
    // Raised with the file and the sidecar untouched, so the version alone has to cause the
    // rebuild.
    ++version;
    refresh();
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7, 3}));
    drawer->rows.clear();
    write(fourIdeas() + "\n## Dropped\n- [x] nine  <!--id:9-->\n");
    // A modification time surely apart from the last one, however coarse the file system's clock.
    std::filesystem::last_write_time(Ideas::file(root), std::filesystem::last_write_time(Ideas::file(root)) + seconds(10));
    refresh();
    // Nine is in the file now but is dropped, so the rebuilt list looks as before.
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7, 3}));
    auto menu = Menu::make();
    drawer->fill(*menu, std::nullopt);
    // Choosing the item sets the flag at once. The unforced refresh that follows has to see the
    // flag as a change and rebuild the list with done and then dropped ideas at the end.
    ASSERT_TRUE(menu->chooseTitle("SHOW DONE + DROPPED"));
    EXPECT_TRUE(drawer->showAll);
    refresh();
    EXPECT_EQ(listed(), (std::vector<int64_t>{5, 7, 3, 2, 9}));
    EXPECT_EQ(sub(), "2 INBOX \u00B7 1 REFINING") << "done and dropped ideas are not counted";

    // No project: empty, the header ends in a dash.
    drawer->refresh(std::nullopt, sidecar, version, nullptr, false);
    EXPECT_TRUE(drawer->rows.empty());
    EXPECT_EQ(drawer->header->stringValue(), "THOUGHTS \u00B7 \u2014");
    EXPECT_EQ(sub(), "no project on this tab");
}

TEST_F(ThoughtsDrawerTest, SelectionSurvivesANewIdeaAndWaitingHandsAreCounted) {
    write(fourIdeas());
    refresh();
    select(3);
    write("## Inbox\n- [ ] three  <!--id:3-->\n- [ ] seven  <!--id:7-->\n- [ ] eight  <!--id:8-->\n");
    // The final empty field is the delivery, so this hand is still waiting. The entry is keyed by
    // project root and id together, since ids repeat between projects.
    sidecar.entry(IdeaSidecar::key(root, 7)).hand = IdeaSidecar::Hand{"SCOUT", 1, "next", clock->wallNow(), std::nullopt};
    ++version;
    refresh();
    EXPECT_EQ(listed(), (std::vector<int64_t>{8, 7, 3}));
    EXPECT_EQ(drawer->selectedID(), 3) << "the selected idea stays selected although its row moved down";
    EXPECT_EQ(drawer->table->selectedRow(), 2);
    // Waiting hands are an extra figure: seven is counted in the inbox and again as waiting.
    EXPECT_EQ(sub(), "3 INBOX \u00B7 0 REFINING \u00B7 1 WAITING TO HAND");
    write("## Inbox\n- [ ] seven  <!--id:7-->\n");
    // Two writes close together can share a modification time on a coarse file system, so the
    // version is raised to make the rebuild certain.
    ++version;
    refresh();
    EXPECT_EQ(drawer->selectedID(), std::nullopt) << "an idea no longer listed is not selected";
}

// The meta line joins id, status, age and, for a running partner session, a note. Both five and
// seven are 15 days old, but just the inbox row fades to 0.55; five keeps 0.92 because it is
// promoted.
TEST_F(ThoughtsDrawerTest, RowCellsShowGlyphTextAndMetaAtTheirAlpha) {
    write(fourIdeas());
    sidecar.entry(IdeaSidecar::key(root, 5)).partner = "live";
    refresh();
    struct Case {
        int row;
        std::string title, meta;
        double alpha;
    };
    const Case cases[] = {
        {0, "\u25D0 five", "#5 \u00B7 PROMOTED \u00B7 15d \u00B7 PARTNER ON IT", 0.92},
        {1, "\u25CC seven", "#7 \u00B7 INBOX \u00B7 15d", 0.55},
        {2, "\u25CC three", "#3 \u00B7 INBOX \u00B7 1h", 0.92},
    };
    for (const auto& c : cases) {
        auto* cell = dynamic_cast<IdeaRowCell*>(drawer->table->viewAtRow(c.row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->title.string(), c.title);
        EXPECT_EQ(cell->meta.string(), c.meta);
        EXPECT_DOUBLE_EQ(cell->textAlpha, c.alpha) << c.title;
        // The glyph and the text are separate runs, so run 1 is the idea's text. Its colour must
        // carry the same alpha as the cell reports.
        ASSERT_EQ(cell->title.runs().size(), 2u);
        EXPECT_DOUBLE_EQ(cell->title.runs()[1].attributes.color->alpha, c.alpha);
        EXPECT_EQ(cell->identifier, "idea");
    }
    // A reused cell may come back on a different row, so the old pointer is looked for in each of
    // the three rows. It is used for comparison alone and not dereferenced after the refresh.
    const IdeaRowCell* before = dynamic_cast<IdeaRowCell*>(drawer->table->viewAtRow(0));
    refresh(true);
    EXPECT_TRUE(drawer->table->viewAtRow(0) == before || drawer->table->viewAtRow(1) == before ||
                drawer->table->viewAtRow(2) == before)
        << "cells are reused by their identifier";
    EXPECT_DOUBLE_EQ(drawer->table->rowHeight, 52);
}

// The marks offered depend on the idea's status, and the status it already has is left out: a done
// idea can be dropped or reopened, a dropped one can be done or reopened, and an open one has
// nothing to reopen.
TEST_F(ThoughtsDrawerTest, IdeaMenusPerStatus) {
    write("## Inbox\n- [ ] open one  <!--id:1-->\n\n## Done\n- [x] landed  <!--id:2-->\n\n## Dropped\n"
          "- [x] with spec  <!--id:3 spec:specs/3-with-spec.md-->\n- [x] no spec  <!--id:4-->\n");
    // Lists the closed ideas too, and turns the shared menu item into SHOW OPEN ONLY, as the
    // expected tail has it.
    drawer->showAll = true;
    // The target's name is put into the two HAND items.
    drawer->handTarget = "SCOUT";
    refresh();
    struct Case {
        int64_t id;
        std::vector<std::string> items;
    };
    const std::vector<std::string> tail = {"—", "SHOW OPEN ONLY", "OPEN THE QUEUE (.drane/IDEAS.md)"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> top = {"OPEN", "REFINE with a design partner", "HAND \u2192 SCOUT \u00B7 NEXT",
                                          "HAND \u2192 SCOUT \u00B7 CONTEXT", "—"};
    auto plus = [&](std::vector<std::string> marks) {
        auto all = top;
        all.insert(all.end(), marks.begin(), marks.end());
        return with(all);
    };
    const Case cases[] = {
        {1, plus({"DONE \u2014 it landed", "DROP \u2014 kept in the file, out of the list"})},
        {2, plus({"DROP \u2014 kept in the file, out of the list", "REOPEN"})},
        {3, plus({"DONE \u2014 it landed", "REOPEN"})},
    };
    for (const auto& c : cases) {
        auto menu = Menu::make();
        drawer->fill(*menu, c.id);
        EXPECT_EQ(titles(*menu), c.items) << c.id;
    }
    // Reopening picks the status from the spec link: idea 3 has one and returns to promoted, idea
    // 4 has none and returns to the inbox.
    for (int64_t id : {3, 4}) {
        auto menu = Menu::make();
        drawer->fill(*menu, id);
        ASSERT_TRUE(menu->chooseTitle("REOPEN"));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"mark 3 promoted", "mark 4 inbox"}));

    // The context menu: a click on a row selects it; below the last row only the show and queue items.
    auto context = drawer->table->menu();
    ASSERT_TRUE(context);
    // No row has been clicked, so the menu is filled as for the space below the last row, without
    // the idea's own items.
    drawer->menuNeedsUpdate(*context);
    EXPECT_EQ(titles(*context), (std::vector<std::string>{"SHOW OPEN ONLY", "OPEN THE QUEUE (.drane/IDEAS.md)"}));
    drawer->refresh(std::nullopt, sidecar, version, nullptr, true);
    drawer->menuNeedsUpdate(*context);
    EXPECT_EQ(titles(*context), (std::vector<std::string>{"SHOW OPEN ONLY"})) << "no project: no queue to open";
}

TEST_F(ThoughtsDrawerTest, JotKeysPillsAndTheFlash) {
    struct Key {
        std::string typed, selector;
        bool handled;
        std::string left;
        std::vector<std::string> sent;
    };
    // Return on blank text is handled but sends nothing and leaves the field alone. Real text is
    // trimmed at both ends, sent and cleared; cancel clears without sending. An unknown selector
    // returns false, so the field can treat the key in its usual way.
    const Key keys[] = {
        {"   \t", "insertNewline:", true, "   \t", {}},
        {"  fix the tab order \n", "insertNewline:", true, "", {"jot fix the tab order"}},
        {"never mind", "cancelOperation:", true, "", {}},
        {"keep", "moveUp:", false, "keep", {}},
    };
    for (const auto& k : keys) {
        calls.clear();
        drawer->jot->setStringValue(k.typed);
        EXPECT_EQ(drawer->doCommandBySelector(*drawer->jot, k.selector), k.handled) << k.typed;
        EXPECT_EQ(drawer->jot->stringValue(), k.left) << k.typed;
        EXPECT_EQ(calls, k.sent) << k.typed;
    }
    EXPECT_FALSE(drawer->doCommandBySelector(*drawer->sub, "insertNewline:")) << "only the jot field's keys";
    EXPECT_EQ(drawer->jot->placeholderString, "Jot a thought \u2014 Return keeps it");

    write(fourIdeas());
    refresh();
    ASSERT_EQ(drawer->pills.size(), 4u);
    // Four pills share the 300 points with margins of 8 and gaps of 6: (300 - 16 - 18) / 4 = 66.5.
    // Each starts 72.5 after the one before, so 8, 80.5, 153 and 225.5, and the last ends at 292.
    const double xs[] = {8, 80.5, 153, 225.5};
    const char* labels[] = {"OPEN", "REFINE", "HAND", "\u22EF"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(drawer->pills[i].rect.minX(), xs[i]);
        EXPECT_DOUBLE_EQ(drawer->pills[i].rect.width(), 66.5);
        EXPECT_DOUBLE_EQ(drawer->pills[i].rect.minY(), 528);
        EXPECT_EQ(drawer->pills[i].label, labels[i]);
    }
    // Each pill has two layers in a row and the label is the second, so index 1 is the text of
    // OPEN and 2 * i + 1 that of pill i.
    auto text = std::dynamic_pointer_cast<TextLayer>(drawer->pillLayers[1]);
    ASSERT_TRUE(text);
    EXPECT_DOUBLE_EQ(text->contentsScale, 2) << "without a window the pill texts draw at scale 2";
    // Every label is drawn whole: its text fits the layer that clips it, and that layer its pill.
    for (size_t i = 0; i < 4; ++i) {
        auto label = std::dynamic_pointer_cast<TextLayer>(drawer->pillLayers[2 * i + 1]);
        ASSERT_TRUE(label && label->attributedString);
        EXPECT_LE(TextLayout(*label->attributedString).size().width, label->frame().width()) << labels[i];
        EXPECT_GE(label->frame().minX(), 0) << labels[i];
        EXPECT_LE(label->frame().maxX(), drawer->pills[i].rect.width()) << labels[i];
    }

    // REFINE and HAND without a selection flash for 1.6 s; OPEN does nothing.
    calls.clear();
    drawer->pills[0].action(drawer->pills[0].rect.origin);
    drawer->pills[1].action(drawer->pills[1].rect.origin);
    EXPECT_EQ(sub(), "PICK A THOUGHT FIRST");
    // At 1.5 s the flash must still stand; 0.2 s more makes 1.7 s, past its end, and the counts
    // return. runOnce(0) runs what is due without waiting, as moving the clock alone does not fire
    // the timer.
    clock->advance(1.5);
    loop.runOnce(0);
    EXPECT_EQ(sub(), "PICK A THOUGHT FIRST");
    clock->advance(0.2);
    loop.runOnce(0);
    EXPECT_EQ(sub(), "2 INBOX \u00B7 1 REFINING");
    // Pressed after the first flash has gone, so the message seen here can come from HAND alone.
    drawer->pills[2].action(drawer->pills[2].rect.origin);
    EXPECT_EQ(sub(), "PICK A THOUGHT FIRST");
    EXPECT_TRUE(calls.empty());

    select(5);
    drawer->handTarget = "SCOUT";
    drawer->pills[1].action(drawer->pills[1].rect.origin);
    // HAND with a selection opens a menu and calls nothing until an item is chosen. popped keeps
    // that menu so the test can choose from it.
    drawer->pills[2].action(drawer->pills[2].rect.origin);
    ASSERT_TRUE(drawer->popped);
    EXPECT_EQ(titles(*drawer->popped), (std::vector<std::string>{"SCOUT \u00B7 NEXT (after its current work)",
                                                                 "SCOUT \u00B7 CONTEXT (fold into what it's doing)"}));
    ASSERT_TRUE(drawer->popped->chooseTitle("SCOUT \u00B7 CONTEXT (fold into what it's doing)"));
    // The last pill replaces popped with the full idea menu, which is where DONE comes from.
    drawer->pills[3].action(drawer->pills[3].rect.origin);
    ASSERT_TRUE(drawer->popped->chooseTitle("DONE \u2014 it landed"));
    EXPECT_EQ(calls, (std::vector<std::string>{"refine 5", "hand 5 context", "mark 5 done"}));
}

// A spec link is text from a file anyone can edit, so it is opened just when it leads below the
// specs folder. The link that climbs out with "..", the absolute one and the idea without a link
// fall back to the queue file.
TEST_F(ThoughtsDrawerTest, OpenOpensTheSpecOnlyUnderSpecs) {
    write("## Promoted\n- [x] fine  <!--id:1 spec:specs/1-fine.md-->\n- [x] escapes  <!--id:2 spec:../../x-->\n"
          "- [x] absolute  <!--id:3 spec:/etc/passwd-->\n\n## Inbox\n- [ ] plain  <!--id:4-->\n");
    refresh();
    for (int64_t id : {1, 2, 3, 4}) {
        select(id);
        drawer->openSelected();
    }
    const std::string queue = root + "/.drane/IDEAS.md";
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + root + "/.drane/specs/1-fine.md", "open " + queue,
                                               "open " + queue, "open " + queue}));
    drawer->table->deselectAll();
    drawer->openSelected();
    EXPECT_EQ(calls.size(), 4u) << "nothing without a selection";
}

// A label that acts as a button: right-aligned, neither editable nor selectable, with the shortcut
// shown in its tooltip.
TEST(DrawerSwitch, LabelTooltipAndClick) {
    DrawerSwitch s("FILES", "\u2318\u21E7E");
    s.setFrame(CGRect(0, 0, 96, 16));
    EXPECT_EQ(s.stringValue(), "FILES \u21C4");
    EXPECT_EQ(s.alignment, TextAlignment::right);
    EXPECT_FALSE(s.isEditable);
    EXPECT_FALSE(s.isSelectable);
    EXPECT_EQ(s.toolTipAt(CGPoint{40, 8}), "Switch the drawer to FILES (\u2318\u21E7E)");
    // No window asks for cursor rectangles here, so the test does.
    s.resetCursorRects();
    ASSERT_EQ(s.cursorRects().size(), 1u);
    EXPECT_EQ(s.cursorRects()[0].second, "pointingHand");
    int clicks = 0;
    // The first click comes before onClick is set and must pass without harm. Just the second one
    // is counted, hence 1.
    s.mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint{4, 4}));
    s.onClick = [&] { ++clicks; };
    s.mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint{4, 4}));
    EXPECT_EQ(clicks, 1);
}
