// Review notes on the lines of an agent's changes: the note editor under the clicked line, where a
// note's line is in the file now, the tray per tab, sending (Command-Return sends them all), the
// discard question, the list menu with its removals, and the command line.
#include <gtest/gtest.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/ManualTile.h"
#include "Vorn/agenttile/NoteField.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/StreamView.h"

namespace vorn {
namespace {

using Where = Review::Where;

// Two tabs share one folder on purpose: notes that stay apart can only be kept apart by tab. The
// first tab added, API, is the one the notes land on until a test switches.
struct ReviewNotes : test::ManualTile {
    std::string folder;
    // One entry per delivery: the holder's id, a space, then the text.
    std::vector<std::string> sent;

    void SetUp() override {
        ManualTile::SetUp();
        // Queued answers and shown alerts outlive a single test, so they are cleared before and
        // after each one.
        AlertResponder::reset();
        folder = home / "api";
        Paths::makeDirectories(folder + "/src");
        writeFileAtomically(folder + "/src/a.c", "#include <x.h>\n\nint x;\nint y;\n");
        // add() returns a reference into a vector, which the next add() may move, so the folder is
        // set at once.
        add("API", AgentHost::holder("0a1b2c3d"), 4242).cwd = folder;
        add("WEB", AgentHost::holder("0b1b2c3d"), 4343).cwd = folder;
        tile->onHailHolder = [this](const std::string& id, const std::string& text) {
            sent.push_back(id + " " + text);
            return true;
        };
    }
    void TearDown() override {
        AlertResponder::reset();
        ManualTile::TearDown();
    }
    // Takes the same way as a user: opens the editor, fills it, then adds. With send true, adding
    // also sends. A failed ASSERT ends only this helper.
    void note(const DiffRef& ref, const std::string& text, bool send = false) {
        tile->review().openNote(ref, CGRect(10, 100, 300, 18));
        ASSERT_TRUE(tile->review().editor());
        tile->review().editor()->setStringValue(text);
        tile->review().addNote(send);
    }
    // Notes are filed under a key made from the tab's pid, such as pid:4242.
    std::vector<Review::Note> notes(int64_t pid) { return tile->review().notes("pid:" + std::to_string(pid)); }
};

// A note finds its line by the line's text in the file as it is on disk, and shows its path
// relative to the tab's folder when the file is inside it. Removed lines are not looked up, since
// an equal line elsewhere would be the wrong one.
TEST_F(ReviewNotes, WhereTheNotesLineIsNow) {
    struct Case {
        std::string name;
        std::optional<std::string> cwd;
        DiffRef ref;
        std::string note;
        std::string shownPath;
        Where where;
    };
    const Case cases[] = {
        {"relative path in the tab's folder", folder, {"src/a.c", Review::Op::add, "int x;"}, "why x", "src/a.c", Where::line(3)},
        {"absolute inside the folder", folder, {folder + "/src/a.c", Review::Op::ctx, "int y;"}, "y?", "src/a.c", Where::line(4)},
        {"absolute outside the folder", home / "other", {folder + "/src/a.c", Review::Op::add, "int x;"}, "x", folder + "/src/a.c",
         Where::line(3)},
        {"no folder: the path as given", std::nullopt, {"src/a.c", Review::Op::add, "int x;"}, "x", "src/a.c", Where::notFound()},
        {"a removed line even when the file has one like it", folder, {"src/a.c", Review::Op::del, "int x;"}, "gone?",
         "src/a.c", Where::deleted()},
        {"a file that is not there", folder, {"src/gone.c", Review::Op::add, "int x;"}, "x", "src/gone.c", Where::notFound()},
        {"a folder is no file", folder, {"src", Review::Op::add, "int x;"}, "x", "src", Where::notFound()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing false drops the notes without a question, so each case starts from none and its
        // note is at index 0.
        tile->review().clearReview(false);
        tile->sessions[0].cwd = c.cwd;
        // The blanks around the text are expected to be trimmed off, while the diff line itself is
        // kept as given.
        note(c.ref, "  " + c.note + "\n");
        ASSERT_EQ(notes(4242).size(), 1u);
        const auto n = notes(4242)[0];
        EXPECT_EQ(n.path, c.shownPath);
        EXPECT_EQ(n.where, c.where);
        EXPECT_EQ(n.note, c.note);
        EXPECT_EQ(n.text, c.ref.text);
        EXPECT_FALSE(tile->review().editor()) << "adding closes the editor";
    }
    // A blank note adds nothing.
    tile->review().clearReview(false);
    // Trimming leaves nothing here, so no note is made and the tray stays hidden.
    note({"src/a.c", Review::Op::add, "int x;"}, " \n\t");
    EXPECT_TRUE(notes(4242).empty());
    EXPECT_TRUE(tile->reviewTray->isHidden());
}

// Follows one tab's notes from editor to tray to delivery, with each step building on the notes
// left by the one before.
TEST_F(ReviewNotes, EditorKeysTrayPerTabAndSendingThemAll) {
    const DiffRef ref{"src/a.c", Review::Op::add, "int x;"};
    tile->review().openNote(ref, CGRect(10, 100, 300, 18));
    auto first = tile->review().editor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), tile->stream.get());
    // Placed 3 points below the clicked line: 100 + 18 + 3 = 121, with the line's left edge and
    // width.
    EXPECT_EQ(first->frame(), CGRect(10, 121, 300, 28));
    EXPECT_NE(first->currentEditor(), nullptr) << "the editor takes the keys at once";
    // Another line's editor replaces it; Esc closes without a note.
    tile->review().openNote(ref, CGRect(10, 200, 300, 18));
    // The pointer held in first keeps the old editor alive, so it can still be asked whether it
    // left the view.
    EXPECT_EQ(first->superview(), nullptr);
    tile->review().editor()->setStringValue("dropped");
    EXPECT_TRUE(tile->review().doCommandBySelector(*tile->review().editor(), "cancelOperation:"));
    EXPECT_FALSE(tile->review().editor());
    EXPECT_FALSE(tile->review().any());

    // Return adds; an Option-Return line break stays in the note.
    tile->review().openNote(ref, CGRect(10, 100, 300, 18));
    tile->review().editor()->setStringValue("one");
    // A line break must leave the editor open: the next command is given to that same editor, and
    // only that one adds the note.
    EXPECT_TRUE(tile->review().doCommandBySelector(*tile->review().editor(), "insertNewlineIgnoringFieldEditor:"));
    EXPECT_TRUE(tile->review().doCommandBySelector(*tile->review().editor(), "insertNewline:"));
    ASSERT_EQ(notes(4242).size(), 1u);
    EXPECT_EQ(notes(4242)[0].note, "one");
    EXPECT_FALSE(tile->reviewTray->isHidden());
    EXPECT_EQ(tile->reviewTray->count, 1);

    // The other tab has none; switching back shows the count again, and a switch closes an open editor.
    tile->review().openNote(ref, CGRect(10, 100, 300, 18));
    // The index is the tab's place in the list, so 1 is WEB, whose tray is empty although it has
    // the same folder.
    tile->switchTo(1);
    EXPECT_FALSE(tile->review().editor());
    EXPECT_TRUE(tile->reviewTray->isHidden());
    tile->switchTo(0);
    EXPECT_EQ(tile->reviewTray->count, 1);

    // Command-Return typed in the editor adds the note and sends every note of the tab.
    tile->review().openNote({"src/a.c", Review::Op::ctx, "int y;"}, CGRect(10, 100, 300, 18));
    // Typing goes through the field's text view here, not through setStringValue, so that the key
    // event takes the real path to the note and the send.
    TextView* editor = tile->review().editor()->currentEditor();
    ASSERT_NE(editor, nullptr);
    editor->insertText("two");
    editor->keyDown(Event::key(KeyCode::returnKey, "\r", NSEventModifierFlagCommand));
    // Both notes travel in one message, not one each.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("0a1b2c3d ", 0), 0u);
    EXPECT_NE(sent[0].find("one"), std::string::npos);
    EXPECT_NE(sent[0].find("two"), std::string::npos);
    // The hook reported success, and with that the tab's notes are dropped.
    EXPECT_TRUE(tile->review().notes("pid:4242").empty());
    EXPECT_TRUE(tile->reviewTray->isHidden());
    EXPECT_NE(log().find("review: sent 2 notes"), std::string::npos);
}

// Goes from one note, which is dropped at once, to two, where the answer to the question decides,
// then uses the menu to take out single notes.
TEST_F(ReviewNotes, DiscardAsksOnlyForMoreThanOneAndTheMenuRemovesOne) {
    const DiffRef ref{"src/a.c", Review::Op::add, "int x;"};
    note(ref, "only");
    tile->review().clearReview(true);
    EXPECT_TRUE(AlertResponder::shown().empty()) << "a single note goes without asking";
    EXPECT_TRUE(notes(4242).empty());

    note(ref, "first");
    // Longer than a menu title shows, to make the cut at 50 visible.
    note(ref, std::string(60, 'w'));
    // The answer has to be queued before the click, because the alert is answered while onClear()
    // runs.
    AlertResponder::queueButton("Keep");
    tile->reviewTray->onClear();
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Discard 2 review notes?");
    EXPECT_EQ(AlertResponder::shown()[0].informativeText, "They have not been sent to API.");
    EXPECT_EQ(AlertResponder::shown()[0].buttons, (std::vector<std::string>{"Discard", "Keep"}));
    // Keep leaves both notes in place for the menu checks that follow.
    EXPECT_EQ(notes(4242).size(), 2u);

    auto menu = tile->review().reviewMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 2u);
    // A title is the note's number from 1, the file name without its folder, and the note's text.
    EXPECT_EQ(menu->item(0)->title, "1. a.c \u2014 first");
    // Of the 60 letters 50 are left, with no sign added for the cut.
    EXPECT_EQ(menu->item(1)->title, "2. a.c \u2014 " + std::string(50, 'w'));
    EXPECT_TRUE(menu->popUpLocation()) << "popped up under the tray";
    auto removeFirst = menu->item(0)->submenu();
    ASSERT_TRUE(removeFirst);
    EXPECT_EQ(removeFirst->item(0)->title, "Remove this note");
    // Fetched before anything is removed, so that below both submenus belong to a list that is out
    // of date.
    auto removeSecond = menu->item(1)->submenu();
    removeFirst->performActionForItem(0);
    ASSERT_EQ(notes(4242).size(), 1u);
    // The second note has now moved up to first place, the very place the first submenu was made
    // for. Going by position alone would delete it on the next call.
    EXPECT_EQ(notes(4242)[0].note, std::string(60, 'w'));
    removeFirst->performActionForItem(0);  // the list changed: nothing else goes
    removeSecond->performActionForItem(0);  // its place is gone
    EXPECT_EQ(notes(4242).size(), 1u);
    EXPECT_EQ(tile->reviewTray->count, 1);

    // Brings the count back to two, so that clearing asks again and the queued Discard is used.
    note(ref, "third");
    AlertResponder::queueButton("Discard");
    tile->reviewTray->onClear();
    EXPECT_TRUE(notes(4242).empty());
    EXPECT_TRUE(tile->reviewTray->isHidden());
    EXPECT_FALSE(tile->review().reviewMenu()) << "no notes, no menu";
}

// Runs each subcommand first without notes, then clears two. The exit code tells the outcomes
// apart: 0 for done, 1 for nothing to send, 2 for an unknown word.
TEST_F(ReviewNotes, CommandLine) {
    struct Case {
        std::string sub;
        int code;
        std::string data;
    };
    // With no notes, clear still succeeds and reports zero, while send fails.
    const Case empty[] = {
        {"send", 1, "no notes"},
        {"clear", 0, R"({"cleared":0})"},
        {"dance", 2, "usage: vorn term review [list|send|clear]"},
    };
    for (const auto& c : empty) {
        auto r = tile->reviewCLI(c.sub);
        EXPECT_EQ(r.code, c.code) << c.sub;
        EXPECT_NE(r.data.find(c.data), std::string::npos) << c.sub << " " << r.data;
    }
    note({"src/a.c", Review::Op::add, "int x;"}, "a");
    // Two notes are needed here, since from the tray this many would bring up the discard
    // question.
    note({"src/a.c", Review::Op::add, "int y;"}, "b");
    auto cleared = tile->reviewCLI("clear");
    // The reply gives the number of notes dropped.
    EXPECT_NE(cleared.data.find(R"("cleared":2)"), std::string::npos) << cleared.data;
    EXPECT_TRUE(AlertResponder::shown().empty()) << "the command line never asks";
    EXPECT_TRUE(tile->reviewTray->isHidden());
}

}  // namespace
}  // namespace vorn
