// The files drawer on real temporary project folders: the outline and its expansion per root, change
// detection, marks, filtering with its background index, the keys, the pills and the file actions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/OutlineView.h"
#include "Platform/ui/ScrollView.h"
#include "Vorn/files/FilesDrawer.h"
#include "Vorn/files/FilesDrawerCell.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Builds a small project on disk and drives the drawer as its owner and user would, with clicks,
// key commands, pill actions and menu items. A test sets the root first, acts, and then reads back
// the visible rows, the texts, the files or the paths collected by the callbacks. Indexing,
// reveals and moves to the trash finish while the run loop turns, so those tests pump it before
// they look. File times are set by hand, forward as well as back, so neither change detection nor
// the marks depend on waiting.
void age(const std::string& path, double seconds) {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    // Access and modification time get the same whole second. A negative age gives a time in the
    // future: -5 sets it five seconds ahead of now.
    struct timeval times[2] = {{now.tv_sec - static_cast<time_t>(seconds), 0}, {now.tv_sec - static_cast<time_t>(seconds), 0}};
    ::utimes(path.c_str(), times);
}

// The visible tree starts with three folders and three files, while node_modules and .git are
// there to be hidden. HOME is the temporary folder, so the log and the trash stay inside it.
struct FilesDrawerTest : ::testing::Test {
    TempDir dir{"vorn-drawer"};
    ScopedEnv home{"HOME", dir.path()};
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};  // the trash then lies in the home above
    RunLoop loop{std::make_shared<ManualClock>()};
    std::string project = dir / "app";
    std::shared_ptr<FilesDrawer> drawer;
    std::vector<std::string> opened, inserted;

    FilesDrawerTest() {
        RunLoop::setMain(&loop);
        Log::resetForTesting();
        // The mixed case of "B", "a", "Z.txt" and "b.txt" makes the sort order visible: a plain
        // byte comparison would put "B" before "a".
        for (auto d : {"src", "src/deep", "B", "a", "node_modules", ".git"}) Paths::makeDirectories(project + "/" + d);
        for (auto f : {"Z.txt", "b.txt", "README.md", "src/main.c", "src/reader.txt", "src/deep/x.c", "node_modules/m.js"})
            writeText(project + "/" + f, "x");
        // An hour is well past the five minutes in which a file counts as recent, so rows carry no
        // mark unless a test asks for one.
        for (auto f : {"Z.txt", "b.txt", "README.md", "src/main.c", "src/reader.txt", "src/deep/x.c"}) age(project + "/" + f, 3600);
        drawer = FilesDrawer::make(CGRect(0, 0, 300, 600), loop);
        // The callbacks only record, so a test can tell an opened path from an inserted one, and
        // both how often and in which order they came.
        drawer->onOpen = [this](const std::string& p) { opened.push_back(p); };
        drawer->onInsertPath = [this](const std::string& p) { inserted.push_back(p); };
    }
    ~FilesDrawerTest() override {
        // The drawer goes first because its callbacks point into this fixture and it was made with
        // this loop, which must still be the main one at that moment.
        drawer.reset();
        Log::resetForTesting();
        RunLoop::setMain(nullptr);
    }
    // Lists the rows as they are laid out, with two spaces a level and a slash after folders, so
    // src/deep inside src reads "  src/deep/".
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < drawer->outline->numberOfRows(); ++i) {
            const auto node = drawer->nodeAt(i);
            // Cuts by length, not by matching the prefix. Under another root the text is
            // meaningless: "other/lib" loses as many characters as "app/" has and reads "r/lib",
            // so such a root is checked by row count.
            std::string rel = node->url.substr(project.size() + 1);
            out.push_back(std::string(static_cast<size_t>(drawer->outline->levelForRow(i)) * 2, ' ') + rel + (node->isDir ? "/" : ""));
        }
        return out;
    }
    // Looks among the rows now in the outline, so an entry in a collapsed folder gives nullopt,
    // and tests use that to check that something is hidden. Row numbers shift with each expansion,
    // so they are looked up again for each use.
    std::optional<int> rowOf(const std::string& rel) const {
        for (int i = 0; i < drawer->outline->numberOfRows(); ++i)
            if (drawer->nodeAt(i)->url == project + "/" + rel) return i;
        return std::nullopt;
    }
    // Sets the text and then calls the delegate method itself, which starts the filter as a
    // keystroke would.
    void type(const std::string& text) {
        drawer->query->setStringValue(text);
        drawer->controlTextDidChange(*drawer->query);
    }
    void pumpUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(eventually(done, 10, [&] { loop.runOnce(0.005); }));
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(FilesDrawerTest, OutlineOrderExpansionPerRootAndTexts) {
    EXPECT_EQ(drawer->headerText(), "FILES \u00b7 \u2014");
    EXPECT_EQ(drawer->pathLine(), "");
    drawer->setRoot(project);
    // Folders come before files, and each group is sorted without regard to case: b.txt,
    // README.md, Z.txt.
    EXPECT_EQ(names(), (std::vector<std::string>{"a/", "B/", "src/", "b.txt", "README.md", "Z.txt"}));
    EXPECT_EQ(drawer->headerText(), "FILES \u00b7 APP");
    // The path is shortened with "~" because HOME is the folder that holds the project.
    EXPECT_EQ(drawer->pathLine(), "~/app");
    // The second argument chooses insertion over opening. It is false here, and a plain click on a
    // folder expands it instead of opening anything.
    drawer->clicked(*rowOf("src"), false);
    drawer->clicked(*rowOf("src/deep"), false);
    EXPECT_EQ(names(), (std::vector<std::string>{"a/", "B/", "src/", "  src/deep/", "    src/deep/x.c", "  src/main.c",
                                                 "  src/reader.txt", "b.txt", "README.md", "Z.txt"}));
    drawer->clicked(*rowOf("README.md"), false);
    drawer->clicked(*rowOf("b.txt"), true);
    EXPECT_EQ(opened, std::vector<std::string>{project + "/README.md"});
    EXPECT_EQ(inserted, std::vector<std::string>{project + "/b.txt"});

    Paths::makeDirectories(dir / "other/lib");
    drawer->setRoot(dir / "other");
    EXPECT_EQ(names().size(), 1u);
    // The trailing slash must not make this a different root, or the expansion remembered for the
    // project would not be found. The ten rows are the six at the top and four under src and
    // src/deep.
    drawer->setRoot(project + "/");
    EXPECT_EQ(names().size(), 10u) << "each root's expanded folders come back";

    // Ignored entries: hidden, then listed dimmed behind "⋯".
    EXPECT_FALSE(rowOf("node_modules"));
    EXPECT_EQ(drawer->pills.at(2).label, "\u22ef");
    drawer->pills.at(2).action();
    ASSERT_TRUE(rowOf("node_modules"));
    // An ignored entry is listed with its flag set, and it is this flag that distinguishes it from
    // ordinary rows.
    EXPECT_TRUE(drawer->nodeAt(*rowOf("node_modules"))->ignored);
    EXPECT_FALSE(rowOf(".git")) << ".git never shows";
    EXPECT_EQ(drawer->pills.at(2).label, "\u22ef ALL");
}

TEST_F(FilesDrawerTest, DrawsHeaderRowsAndPills) {
    drawer->setRoot(project);
    drawer->clicked(*rowOf("src"), false);
    // The edited mark is part of the row's text, so the picture is drawn with one in place.
    drawer->setEdited({project + "/src/main.c"});
    Bitmap pixels = renderLayerTree(*drawer->layer(), 0, drawer->bounds().size, 1);
    ASSERT_TRUE(pixels.isValid());
    // The four pills sit along the bottom edge, filled; the rows leave lit text in the list.
    const Color ground = pixels.pixel(150, 300);
    // Each pill is sampled four points in from its left edge at half height and compared with a
    // point in the middle of the list area, so a pill left unfilled would match the background.
    for (const auto& pill : drawer->pills) {
        const Color c = pixels.pixel(static_cast<int>(pill.rect.minX() + 4), static_cast<int>(pill.rect.midY()));
        EXPECT_FALSE(c.red == ground.red && c.green == ground.green && c.blue == ground.blue) << pill.label;
    }
    size_t lit = 0;
    // Ten rows of 20 points cover the nine rows present. The sum is worked out before the
    // comparison, so each pixel adds 0 or 1 to the count.
    for (int y = 76; y < 76 + 10 * 20; ++y)
        for (int x = 4; x < 200; ++x) lit += pixels.pixel(x, y).red + pixels.pixel(x, y).green > 0.8;
    EXPECT_GT(lit, 200u);
}

TEST_F(FilesDrawerTest, TheOutlineTakesClicksAndRightClicksAndShowsRowsAndMarks) {
    drawer->setRoot(project);
    // Events carry a place in window coordinates, so the drawer needs a window for the outline to
    // convert from.
    auto window = std::make_shared<Window>(CGRect(0, 0, 300, 600), WindowStyle::titled);
    window->setContentView(drawer);
    OutlineView& outline = *drawer->outline;
    // An event at a row's middle (none: just above the outline's bottom, below every row).
    auto at = [&](EventType type, std::optional<int> row, uint64_t flags = 0) {
        Event e = Event::mouse(type, CGPoint{}, 1, flags);
        // With rows 20 points high, row 2 spans 40 to 60 and its middle is 50. The point is
        // converted to the window afterwards, so the drawer's layout above the list is accounted
        // for.
        const double y = row ? outline.rectOfRow(*row).midY() : outline.frame().height() - 5;
        e.locationInWindow = outline.convertToWindow(CGPoint{120, y});
        return e;
    };
    // The row must be present, and the result is null when it has no cell, as for a row scrolled
    // out of view.
    auto cellOf = [&](const std::string& rel) { return dynamic_cast<FilesDrawerCell*>(outline.viewAtRow(*rowOf(rel))); };

    outline.mouseDown(at(EventType::leftMouseDown, rowOf("src")));
    ASSERT_TRUE(rowOf("src/main.c")) << "a click on a folder's row expands it";
    EXPECT_EQ(outline.levelForRow(*rowOf("src/main.c")), 1);
    outline.mouseDown(at(EventType::leftMouseDown, rowOf("src/main.c"), NSEventModifierFlagOption));
    EXPECT_EQ(inserted, std::vector<std::string>{project + "/src/main.c"}) << "Option-click inserts the path";
    outline.mouseDown(at(EventType::leftMouseDown, rowOf("src/main.c")));
    // The list holds exactly one path, so the Option-click before it inserted the path without
    // opening the file as well.
    EXPECT_EQ(opened, std::vector<std::string>{project + "/src/main.c"});
    outline.mouseDown(at(EventType::leftMouseDown, rowOf("src")));
    EXPECT_FALSE(rowOf("src/main.c")) << "a second click collapses it";
    // Expanded again because the marks below are read from a row inside src.
    outline.mouseDown(at(EventType::leftMouseDown, rowOf("src")));

    // Marks are the rows' own text; the same set again reloads no row, another one does.
    EXPECT_EQ(outline.rectOfRow(*rowOf("src/main.c")).height(), 20);
    drawer->setEdited({project + "/src/main.c"});
    ASSERT_TRUE(cellOf("src/main.c"));
    EXPECT_EQ(cellOf("src/main.c")->textField->stringValue(), "\u25cf main.c");
    // A folder that contains an edited file gets no mark of its own.
    EXPECT_EQ(cellOf("src")->textField->stringValue(), "src");
    // A text the drawer would not write serves as a marker: a reload of the row would replace it.
    // It survives the same set given twice and is gone after the empty set.
    cellOf("src/main.c")->textField->setStringValue("untouched");
    drawer->setEdited({project + "/src/main.c"});
    EXPECT_EQ(cellOf("src/main.c")->textField->stringValue(), "untouched");
    drawer->setEdited({});
    EXPECT_EQ(cellOf("src/main.c")->textField->stringValue(), "main.c");

    // The outline's context menu is filled for the row clicked; below the rows, only the two news.
    outline.rightMouseDown(at(EventType::rightMouseDown, std::nullopt));
    ASSERT_TRUE(outline.menu());
    EXPECT_TRUE(outline.menu()->isOpen());
    EXPECT_EQ(outline.menu()->numberOfItems(), 2u);
    // Closed before the next right click, which fills the menu anew for another row.
    outline.menu()->close();
    outline.rightMouseDown(at(EventType::rightMouseDown, rowOf("src/reader.txt")));
    ASSERT_TRUE(outline.menu()->itemWithTitle("Send Path to HAIL"));
    // Choosing by title runs the item's action, so the pasteboard shows that the menu was bound to
    // the row under the click and not to the selection.
    ASSERT_TRUE(outline.menu()->chooseTitle("Copy Path"));
    EXPECT_EQ(Pasteboard::general().string().value_or(""), project + "/src/reader.txt");

    // Matches are two-line rows of 34 pt: the name over its folder ("/" in the root).
    type("read");
    pumpUntil([&] { return drawer->matches.has_value(); });
    ASSERT_EQ(outline.numberOfRows(), 2);
    EXPECT_EQ(outline.rectOfRow(1), CGRect(0, 34, outline.frame().width(), 34));
    auto* match = dynamic_cast<FilesDrawerCell*>(outline.viewAtRow(0));
    // Both the cast and the folder field are checked before either is used, since an ordinary tree
    // row need not have a second line.
    ASSERT_TRUE(match && match->folderField);
    EXPECT_EQ(match->textField->stringValue(), "README.md");
    EXPECT_EQ(match->folderField->stringValue(), "/");
    EXPECT_EQ(dynamic_cast<FilesDrawerCell*>(outline.viewAtRow(1))->folderField->stringValue(), "src");
    // Takes the drawer out of the window, so the window no longer holds it when the fixture
    // releases it.
    window->setContentView(std::make_shared<View>());
}

TEST_F(FilesDrawerTest, ALongListScrollsToTheChosenRowWithCellsOnlyForTheRowsInView) {
    Paths::makeDirectories(dir / "long");
    // Numbers from 100 to 159 have the same width, so the order by name is also the order of
    // creation and row 59 is f159.txt.
    for (int i = 0; i < 60; ++i) writeText(dir / ("long/f" + std::to_string(100 + i) + ".txt"));
    drawer->setRoot(dir / "long");
    OutlineView& outline = *drawer->outline;
    ASSERT_EQ(outline.numberOfRows(), 60);
    // Counts rows that have a cell at this moment, which is how the test sees that the outline
    // builds cells for part of the list.
    auto live = [&] {
        int n = 0;
        for (int r = 0; r < outline.numberOfRows(); ++r) n += outline.viewAtRow(r) != nullptr;
        return n;
    };
    // 484 points of list at 20 a row.
    EXPECT_EQ(live(), 25);
    EXPECT_FALSE(outline.viewAtRow(59));
    // With an empty query the tree stays, and the arrow keys sent to the search field move through
    // its rows. Seventy steps in sixty rows show that the selection stops at the last row and does
    // not wrap around.
    type("");
    for (int i = 0; i < 70; ++i) drawer->doCommandBySelector(*drawer->query, "moveDown:");
    EXPECT_EQ(outline.selectedRow(), 59);
    ASSERT_TRUE(outline.viewAtRow(59)) << "the chosen row is scrolled into view";
    // The list is 1200 points high, so with 484 in view the last row sits at the bottom edge at an
    // offset of 716.
    EXPECT_EQ(drawer->scroll->contentOffset().y, 60 * 20 - drawer->scroll->frame().height());
    // One more than before is allowed, since an offset that is not a multiple of 20 can leave a
    // row cut at the top and another at the bottom.
    EXPECT_LE(live(), 26);
    // A rename of a row out of view scrolls to it and edits in its own cell.
    drawer->beginRename(drawer->nodeAt(0));
    ASSERT_TRUE(drawer->renaming);
    EXPECT_EQ(drawer->scroll->contentOffset().y, 0);
    // The editor is the row's own text field and not a separate one, so the row must have its cell
    // before a rename can begin.
    EXPECT_EQ(drawer->editor.get(), dynamic_cast<FilesDrawerCell*>(outline.viewAtRow(0))->textField.get());
    drawer->cancelRename();
}

TEST_F(FilesDrawerTest, ChangesInTheRootOrAnExpandedFolderRebuildAndMarksFollowTime) {
    drawer->setRoot(project);
    drawer->clicked(*rowOf("src"), false);
    // Expanding src changed which folders are watched. This call lets the drawer settle, so the
    // node taken next is a fair starting point.
    drawer->refreshIfChanged();
    const auto first = drawer->nodeAt(0);
    drawer->refreshIfChanged();
    // A rebuild makes new nodes, so the same pointer in row 0 means the tree was left alone.
    EXPECT_EQ(drawer->nodeAt(0), first) << "an unchanged signature rebuilds nothing";

    // Adding a file changes the time of src/deep but not that of src, and a collapsed folder's
    // time is not looked at.
    writeText(project + "/src/deep/new.c");  // a collapsed folder
    drawer->refreshIfChanged();
    EXPECT_EQ(drawer->nodeAt(0), first);
    writeText(project + "/src/added.c");  // the expanded folder's time moves on
    // The time is pushed into the future so that it differs from the earlier one even when both
    // fall within the same second.
    age(project + "/src", -5);
    drawer->refreshIfChanged();
    EXPECT_TRUE(rowOf("src/added.c")) << "a new file in an expanded folder shows";
    EXPECT_TRUE(rowOf("src/main.c")) << "with the same folders expanded";

    const double now = static_cast<double>(::time(nullptr));
    writeText(project + "/fresh.txt");
    // The age is 240 seconds, inside the limit of 300. Sixty-one seconds later it is 301 and the
    // mark is gone; the time is passed in, so no waiting is needed.
    age(project + "/fresh.txt", 240);
    FilesDrawer::Node fresh;
    fresh.url = project + "/fresh.txt";
    EXPECT_EQ(drawer->mark(fresh, now), "\u25e6 ");
    EXPECT_EQ(drawer->mark(fresh, now + 61), "") << "the mark fades after five minutes";
    drawer->setEdited({project + "/fresh.txt"});
    // The file is both recent and edited here, and the edited mark takes precedence.
    EXPECT_EQ(drawer->mark(fresh, now), "\u25cf ");
}

TEST_F(FilesDrawerTest, FilterIndexingKeysAndAStaleRun) {
    drawer->setRoot(project);
    drawer->clicked(*rowOf("src"), false);
    type("read");
    // Checked before the loop has turned: typing returns at once, there are no matches yet, and
    // the path line says why.
    EXPECT_EQ(drawer->pathLine(), "indexing\u2026");
    EXPECT_FALSE(drawer->matches);
    pumpUntil([&] { return drawer->matches.has_value(); });
    // Matches form a flat list without indentation, are found in collapsed folders as well, and
    // ignore case, so "read" finds README.md.
    EXPECT_EQ(names(), (std::vector<std::string>{"README.md", "src/reader.txt"}));
    EXPECT_EQ(drawer->outline->selectedRow(), 0);
    // The total is the number of files in the index, not of rows; node_modules/m.js is left out of
    // the six.
    EXPECT_EQ(drawer->pathLine(), "2 of 6 files");

    // At the first match, moving up stays put; below, two moves down over two rows stop at the
    // last.
    drawer->doCommandBySelector(*drawer->query, "moveUp:");
    EXPECT_EQ(drawer->outline->selectedRow(), 0);
    drawer->doCommandBySelector(*drawer->query, "moveDown:");
    drawer->doCommandBySelector(*drawer->query, "moveDown:");
    EXPECT_EQ(drawer->outline->selectedRow(), 1);
    drawer->doCommandBySelector(*drawer->query, "insertNewline:");
    EXPECT_EQ(opened, std::vector<std::string>{project + "/src/reader.txt"});
    drawer->doCommandBySelector(*drawer->query, "cancelOperation:");
    EXPECT_FALSE(drawer->matches);
    EXPECT_TRUE(rowOf("src/main.c")) << "Escape brings the tree back as it was";

    // An indexing run that started before the switch flipped is not kept: a new run follows.
    drawer->index.reset();
    // Set without the delegate call, so typing does not start a run of its own and the one begun
    // by hand on the next line is the run under test.
    drawer->query->setStringValue("m.js");
    drawer->buildIndex(project);
    // Flipped while that run is under way, so what it gathers no longer fits the setting.
    drawer->showIgnored = true;
    // Both conditions are needed: a run may still be going when an index is present, and the count
    // must come from the last one.
    pumpUntil([&] { return drawer->index.has_value() && !drawer->indexing; });
    EXPECT_EQ(drawer->index->files.files.size(), 7u) << "the run for the switch as it is now counts node_modules/m.js";

    // Filled in by hand, as only the texts are wanted. The final true marks the index as cut
    // short, and that is what adds the "+" to the total.
    FilesDrawer::Index big{project, FileFilter::Index(std::vector<std::string>(50000, "x")), true};
    drawer->index = big;
    // Empty pointers are enough here, because the path line needs only the number of matches.
    drawer->matches = std::vector<std::shared_ptr<FilesDrawer::Node>>(500);
    EXPECT_EQ(drawer->pathLine(), "500 of 50000+ files");
}

// The "FINDER" pill and "Reveal in Finder" where the desktop can show nothing (no session bus for a
// file manager, no program to open the folder with): the drawer's owner is told why, once a reveal.
TEST_F(FilesDrawerTest, ARevealTheDesktopCannotShowIsSaid) {
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    ScopedEnv open{"VORN_OPEN_URLS", "1"};
    // This folder is not created, so a search for a program finds nothing.
    ScopedEnv noPrograms{"PATH", dir / "no-programs"};
    std::vector<std::string> notes;
    drawer->onNote = [&](const std::string& notice) { notes.push_back(notice); };
    drawer->setRoot(project);
    const std::string notice = "Not shown: no file manager, and xdg-open is not installed (xdg-utils)";
    ASSERT_EQ(drawer->pills.at(3).label, "FINDER");
    drawer->pills.at(3).action();
    // The notice arrives after the action has returned, so the loop is turned until it is there.
    EXPECT_TRUE(eventually([&] { return notes.size() == 1; }, 10, [&] { loop.runOnce(0.02); }));
    auto item = drawer->menuFor(rowOf("README.md"))->itemWithTitle("Reveal in Finder");
    ASSERT_TRUE(item);
    item->action(*item);
    EXPECT_TRUE(eventually([&] { return notes.size() == 2; }, 10, [&] { loop.runOnce(0.02); }));
    // Comparing the whole list shows that the pill and the menu item give the same text, and that
    // neither reported twice.
    EXPECT_EQ(notes, (std::vector<std::string>{notice, notice}));
}

TEST_F(FilesDrawerTest, MenusNewFilesFoldersAndClipboard) {
    drawer->setRoot(project);
    EXPECT_EQ(drawer->menuFor(std::nullopt)->numberOfItems(), 2u);
    drawer->clicked(*rowOf("src"), false);
    auto fileMenu = drawer->menuFor(rowOf("src/main.c"));
    EXPECT_TRUE(fileMenu->itemWithTitle("Send Path to HAIL"));
    // Sending a path is offered for files and not for folders.
    EXPECT_FALSE(drawer->menuFor(rowOf("src"))->itemWithTitle("Send Path to HAIL"));
    auto kinds = fileMenu->itemWithTitle("New File")->submenu();
    EXPECT_EQ(kinds->item(0)->title, "Markdown");
    EXPECT_EQ(kinds->item(6)->title, "From Clipboard");

    // "+ NEW" with a file of src selected lands on src/untitled.md, renaming with the stem selected.
    drawer->clicked(*rowOf("src/main.c"), false);
    drawer->pills.at(0).action();
    EXPECT_EQ(readWholeFile(project + "/src/untitled.md").value_or(""), "# Untitled\n");
    ASSERT_TRUE(drawer->renaming);
    EXPECT_EQ(drawer->renaming->url, project + "/src/untitled.md");
    EXPECT_EQ(drawer->editor->stringValue(), "untitled.md");
    // The range is a start and a length: "untitled" is 8 long, so the extension stays outside the
    // selection.
    EXPECT_EQ(drawer->editor->selectedRange(), (std::pair<size_t, size_t>{0, 8}));
    drawer->cancelRename();
    EXPECT_FALSE(drawer->renaming);
    // The file was written before the rename began, so cancelling the rename keeps it under its
    // first name.
    EXPECT_TRUE(Paths::exists(project + "/src/untitled.md"));
    drawer->newFile("md", project + "/src");
    // The number goes before the extension and counting starts at 2, because the unnumbered name
    // is the first.
    EXPECT_TRUE(Paths::exists(project + "/src/untitled 2.md"));
    drawer->cancelRename();

    drawer->newFile("sh", project);
    struct stat st {};
    ASSERT_EQ(::stat((project + "/untitled.sh").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits. A new shell script has to be
    // executable, hence 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    drawer->cancelRename();
    drawer->newFolder(project);
    drawer->cancelRename();
    // The second request finds the name taken, so the new folder gets a number as files do.
    drawer->newFolder(project);
    drawer->cancelRename();
    EXPECT_TRUE(Paths::isDirectory(project + "/untitled folder 2"));

    Pasteboard::general().clearContents();
    // The counter is shared by the whole process, so the test compares with its value beforehand
    // and not with zero.
    const size_t beeps = SystemBeep::count();
    drawer->newFromClipboard(project);
    EXPECT_EQ(SystemBeep::count(), beeps + 1) << "an empty clipboard beeps";
    // The text decides the kind of file: this parses as JSON and becomes a .json file. The spaces
    // around it are trimmed and a line break is added at the end.
    Pasteboard::general().setString("  {\"a\": 1}  ");
    drawer->newFromClipboard(project);
    ASSERT_TRUE(drawer->renaming);
    EXPECT_EQ(readWholeFile(drawer->renaming->url).value_or(""), "{\"a\": 1}\n");
    EXPECT_TRUE(drawer->renaming->url.ends_with(".json"));
    drawer->cancelRename();
    EXPECT_NE(log().find("files: new untitled.md in src"), std::string::npos);
}

TEST_F(FilesDrawerTest, RenameRefusalsAndTheTrash) {
    writeText(project + "/a.txt", "a");
    drawer->setRoot(project);
    // Goes through the same steps as a user who types a name and leaves the field. The row must be
    // visible, and a refusal shows in the files on disk rather than in a return value.
    auto renameTo = [&](const std::string& from, const std::string& to) {
        drawer->beginRename(drawer->nodeAt(*rowOf(from)));
        drawer->editor->setStringValue(to);
        drawer->controlTextDidEndEditing(*drawer->editor);
    };
    const size_t beeps = SystemBeep::count();
    renameTo("a.txt", "b.txt");
    EXPECT_EQ(SystemBeep::count(), beeps + 1) << "onto an existing name: a beep";
    // The two files differ in content, "a" against "x", so this shows that the refused rename did
    // not overwrite the other file.
    EXPECT_EQ(readWholeFile(project + "/b.txt").value_or(""), "x");
    // A name with a slash would move the file to another folder, and a blank one leaves no name.
    // Both are dropped without a beep, so the count stays where the first refusal left it.
    renameTo("a.txt", "sub/x.txt");
    renameTo("a.txt", "   ");
    EXPECT_EQ(SystemBeep::count(), beeps + 1) << "refused silently";
    EXPECT_TRUE(Paths::exists(project + "/a.txt"));
    // Spaces around the new name are trimmed before it is used.
    renameTo("a.txt", " c.txt ");
    EXPECT_TRUE(Paths::exists(project + "/c.txt"));
    EXPECT_NE(log().find("files: renamed a.txt \u2192 c.txt"), std::string::npos);

    drawer->beginRename(drawer->nodeAt(*rowOf("c.txt")));
    drawer->editor->setStringValue("d.txt");
    drawer->doCommandBySelector(*drawer->editor, "cancelOperation:");
    EXPECT_TRUE(Paths::exists(project + "/c.txt")) << "Escape keeps the name";

    // The answer is queued before the call that raises the alert, since the test cannot press a
    // button while the alert is up.
    AlertResponder::queueButton("Cancel");
    drawer->trash(drawer->nodeAt(*rowOf("c.txt")));
    EXPECT_TRUE(Paths::exists(project + "/c.txt"));
    AlertResponder::queueButton("Move to Trash");
    drawer->trash(drawer->nodeAt(*rowOf("c.txt")));
    // The row disappears once the move is done and the tree is rebuilt, which takes turns of the
    // loop.
    pumpUntil([&] { return !rowOf("c.txt"); });
    // With XDG_DATA_HOME unset, the desktop standard puts the trash under .local/share in the home
    // folder.
    EXPECT_TRUE(Paths::exists(dir / ".local/share/Trash/files/c.txt"));
}

TEST_F(FilesDrawerTest, RenameSelectsTheStemTypingReplacesItAndEscapeCancels) {
    for (auto f : {"notes.tar.gz", ".gitignore", "R\u00e9sum\u00e9.md"}) writeText(project + "/" + f);
    drawer->setRoot(project);
    // A rename takes the keyboard focus, and there is no first responder without a window.
    auto window = std::make_shared<Window>(CGRect(0, 0, 300, 600), WindowStyle::titled);
    window->setContentView(drawer);
    // The stem ends at the last dot, so notes.tar.gz keeps "notes.tar". A leading dot does not
    // begin an extension, and a folder's name is selected whole.
    const std::pair<std::string, std::string> cases[] = {
        {"notes.tar.gz", "notes.tar"}, {".gitignore", ".gitignore"}, {"R\u00e9sum\u00e9.md", "R\u00e9sum\u00e9"}, {"src", "src"}};
    for (const auto& [name, stem] : cases) {
        ASSERT_TRUE(rowOf(name)) << name;
        drawer->beginRename(drawer->nodeAt(*rowOf(name)));
        EXPECT_EQ(window->firstResponder(), drawer->editor.get()) << name;
        // The range counts bytes of UTF-8, as substr() does: "Résumé" has six letters but eight
        // bytes, and a count in letters would cut the stem short.
        const auto [from, length] = drawer->editor->selectedRange();
        EXPECT_EQ(drawer->editor->stringValue().substr(from, length), stem) << name;
        // The key goes to the field itself, so the path from keystroke to cancelled rename is
        // covered, and not just the delegate call.
        drawer->editor->keyDown(Event::key(KeyCode::escape, "\x1b"));
        EXPECT_FALSE(drawer->renaming) << "Escape ends the rename: " << name;
        EXPECT_EQ(drawer->editor->textMovement(), TextField::TextMovement::cancel);
        EXPECT_TRUE(Paths::exists(project + "/" + name));
    }
    drawer->beginRename(drawer->nodeAt(*rowOf("R\u00e9sum\u00e9.md")));
    drawer->editor->insertText("CV");
    EXPECT_EQ(drawer->editor->stringValue(), "CV.md") << "typing replaces the selected stem";
    // Return commits the name: the new file must exist and the old one must be gone, so the file
    // was moved and not copied.
    drawer->editor->keyDown(Event::key(KeyCode::returnKey, "\r"));
    EXPECT_EQ(drawer->editor->textMovement(), TextField::TextMovement::returnKey);
    EXPECT_TRUE(Paths::exists(project + "/CV.md"));
    EXPECT_FALSE(Paths::exists(project + "/R\u00e9sum\u00e9.md"));
    window->setContentView(std::make_shared<View>());
}

}  // namespace
}  // namespace vorn::test
