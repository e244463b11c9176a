// The panel, messages, setup, ask, files, feedback and sessions verbs on a running desk, and the
// panel toggles and video tile of the window manager behind them.
#include <gtest/gtest.h>

#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/cards/DeskInfoCards.h"
#include "Vorn/desk/DeskServices.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/DeskTiles.h"
#include "tests/Vorn/control/DeskVerbsSupport.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/tiles/DeskServiceParts.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// A provider's tile that knows one thread and can search.
struct KnownThreads : MessagesTile {
    using MessagesTile::MessagesTile;
    // Record the calls in order, so a test can check what the verbs passed on and not just what
    // they answered.
    std::vector<std::string> shown, searched;
    // An unknown thread is turned down before it is recorded. After asking for t-1 and then t-9
    // the list holds t-1 alone, and the verb turns the false into code 4.
    bool show(const std::string& thread) override {
        if (thread != "t-1") return false;
        shown.push_back(thread);
        return true;
    }
    bool searchFor(const std::string& query) override {
        searched.push_back(query);
        return true;
    }
};

// Link cards that arrive after the first ask.
struct LateCards : LinkPreview {
    int asked = 0;
    std::optional<URLCard::Card> card(const std::string& url) override {
        // The count is compared before it goes up, so the first call on this object finds nothing
        // and later calls find a card. It counts calls, not addresses: asking for a second URL
        // already yields a card.
        if (asked++ == 0) return std::nullopt;
        return URLCard::Card{url, "example.com", "Example", "An example", "EX", ""};
    }
};

// A copy as an application makes one: the board cleared (its change count moves on), then written.
void copy(const std::string& text) {
    Pasteboard::general().clearContents();
    Pasteboard::general().setString(text);
}

using MessagesVerbs = VerbDesk;

TEST_F(MessagesVerbs, WithoutAProviderEverySubVerbButCardIsRefused) {
    startManager();
    // A fetcher that resolves no name, so the card asked for stays unknown and nothing leaves the machine.
    wm->deskTiles->linkPreview = std::make_shared<LinkPreview>(home / "link-previews", [](const std::string&) {
        return Result<std::vector<std::string>, std::string>(unexpected(std::string("offline")));
    });
    // The empty entry stands for the verb without any sub-verb. "bogus" gets the same code 5 as
    // the real ones, which shows that the provider is checked before the sub-verb is.
    for (const auto& sub : {"", "open", "close", "toggle", "status", "threads", "privacy", "search", "show", "bogus"}) {
        std::vector<std::string> words;
        if (*sub) words.push_back(sub);
        auto r = run("messages", words);
        EXPECT_EQ(r.code, 5) << sub;
        EXPECT_EQ(data(r), "no [messages] provider configured");
    }
    // Cards need no provider. One that is not known yet counts as success with a pending answer,
    // but rendering it fails with code 1, since there is nothing to draw. Leaving out the path
    // gives the usage text.
    auto card = run("messages", {"card", "https://example.com"});
    EXPECT_TRUE(card.ok);
    EXPECT_EQ(data(card), json({{"pending_or_none", true}}));
    EXPECT_EQ(data(run("messages", {"card", "https://example.com", "render"})), "usage: messages card URL [render PATH]");
    auto render = run("messages", {"card", "https://example.com", "render", "/tmp/x.png"});
    EXPECT_EQ(render.code, 1);
    EXPECT_EQ(data(render), "no card yet \u2014 ask again");
}

TEST_F(MessagesVerbs, WithAProviderTheTileComesAndGoes) {
    startManager();
    // The configuration object is created by startManager, so a provider can be set only after
    // that call.
    ASSERT_TRUE(config->setString("messages", "provider", "fake-provider --json"));
    std::shared_ptr<KnownThreads> tile;
    // The factory keeps a second owner in the test's own variable. That is why the tile and its
    // window number can still be used below after the desk has closed it.
    wm->deskTiles->makeMessagesTile = [&tile](const std::string& provider) {
        tile = std::make_shared<KnownThreads>(provider);
        return tile;
    };
    auto lateCards = std::make_shared<LateCards>();
    wm->deskTiles->linkPreview = lateCards;
    // Asking for the status must not create the tile. The privacy call after it relies on this,
    // because it expects the refusal given while no tile exists.
    EXPECT_EQ(data(run("messages")), json({{"open", false}, {"unread", 0}, {"privacy", false}}));
    EXPECT_EQ(run("messages", {"privacy", "on"}).code, 2) << "the tile was never opened";
    EXPECT_EQ(data(run("messages", {"privacy", "on"})), "usage: messages privacy on|off|toggle");

    EXPECT_EQ(data(run("messages", {"open"}))["open"], true);
    ASSERT_TRUE(tile);
    // The tile's window is in the manager's table, keyed by window number like the others. Closing
    // must take the entry out again, which is checked further down.
    EXPECT_TRUE(wm->windows.count(tile->window->windowNumber()));
    EXPECT_EQ(wm->windows.at(tile->window->windowNumber()).appName, "VORN\u00b7MESSAGES");
    EXPECT_TRUE(UserDefaults::standard().boolFor("messages.open", false));
    EXPECT_EQ(data(run("messages", {"open"}))["open"], true) << "open twice stays open";
    EXPECT_EQ(data(run("messages", {"privacy", "toggle"}))["privacy"], true);
    run("messages", {"search", "dinner", "friday"});
    // The words after "search" reach the tile as one query joined by a space, not as two searches.
    EXPECT_EQ(tile->searched, std::vector<std::string>{"dinner friday"});
    EXPECT_EQ(data(run("messages", {"threads"}))["threads"], json::array());

    EXPECT_EQ(data(run("messages", {"close"}))["open"], false);
    EXPECT_FALSE(wm->windows.count(tile->window->windowNumber()));
    // The tile was closed just above, so this checks two effects of one command: the tile returns
    // to the desk, and the thread id is handed to it.
    auto show = run("messages", {"show", "t-1"});
    EXPECT_TRUE(show.ok);
    EXPECT_EQ(data(show)["open"], true) << "show puts the tile back on the desk";
    EXPECT_EQ(tile->shown, std::vector<std::string>{"t-1"});
    auto unknown = run("messages", {"show", "t-9"});
    EXPECT_EQ(unknown.code, 4);
    EXPECT_EQ(data(unknown), "no such thread");
    EXPECT_EQ(data(run("messages", {"show"})), "usage: messages show <thread-id>");

    // No card has been asked for until now, so this is the first call on lateCards and must come
    // back pending. The same request again finds the card.
    EXPECT_EQ(data(run("messages", {"card", "https://example.com"})), json({{"pending_or_none", true}}));
    EXPECT_EQ(data(run("messages", {"card", "https://example.com"}))["title"], "Example") << "the card has landed";
}

// New unread conversations are announced on the consoles, except while the user is reading the
// tile (on the desk and key).
TEST_F(MessagesVerbs, NewUnreadIsAnnouncedUnlessTheTileIsBeingRead) {
    startManager();
    ASSERT_TRUE(config->setString("messages", "provider", "fake-provider --json"));
    std::shared_ptr<KnownThreads> tile;
    wm->deskTiles->makeMessagesTile = [&tile](const std::string& provider) {
        tile = std::make_shared<KnownThreads>(provider);
        return tile;
    };
    LogCapture log;
    ASSERT_EQ(data(run("messages", {"open"}))["open"], true);
    ASSERT_TRUE(tile);
    // Being on the desk is not enough to count as reading, so the window is made key as well. The
    // assertion after it makes sure the silence below has the right cause.
    tile->window->makeKeyWindow();
    ASSERT_TRUE(tile->window->isKeyWindow());
    wm->deskTiles->messagesUnread(2, {"Ann"});
    EXPECT_EQ(log.count("new conversation(s) unread"), 0u) << log.dump();
    run("messages", {"close"});
    // The announced number is 2, matching the two names and not the 3 unread. The tile is closed
    // by now, so the message must appear.
    wm->deskTiles->messagesUnread(3, {"Ann", "Bo"});
    EXPECT_EQ(log.count("messages: 2 new conversation(s) unread"), 1u) << log.dump();
}

TEST_F(MessagesVerbs, SetupAndAskForms) {
    startManager();
    // "open" and "close" state the wanted result and can be repeated, while the bare verb toggles.
    // After two opens one toggle takes the console off the desk, and the close after it changes
    // nothing.
    EXPECT_EQ(data(run("setup", {"open"})), json({{"on_desk", true}}));
    EXPECT_EQ(data(run("setup", {"open"})), json({{"on_desk", true}})) << "open twice leaves it on the desk";
    ASSERT_TRUE(wm->deskTiles->setup);
    EXPECT_TRUE(wm->windows.count(wm->deskTiles->setup->window->windowNumber()));
    EXPECT_EQ(data(run("setup")), json({{"on_desk", false}})) << "setup alone toggles";
    EXPECT_EQ(data(run("setup", {"close"})), json({{"on_desk", false}}));
    EXPECT_EQ(run("setup", {"wipe"}).code, 2);

    EXPECT_EQ(data(run("ask")), "ask panel open");
    EXPECT_EQ(data(run("ask", {"--open", "extra"})), "ask panel open");
    EXPECT_EQ(data(run("ask", {"--listen"})), "listening (the COMMS mic path)");
    // Without on or off this only reports, so the next two calls start from a known false.
    auto wake = data(run("ask", {"--wake"}));
    EXPECT_EQ(wake, json({{"wake", false}, {"running", false}, {"log", "~/Library/Logs/Vorn/wake.jsonl"}}));
    EXPECT_EQ(data(run("ask", {"--wake", "on"}))["wake"], true);
    EXPECT_EQ(data(run("ask", {"--wake", "off"}))["wake"], false);
    // With --spoken and no words the question is empty, and the answer still has the shape of a
    // question asked. The bare verb opens the panel instead.
    EXPECT_EQ(data(run("ask", {"--spoken"}))["asked"], "");
    EXPECT_EQ(data(run("ask", {"what", "is", "up"}))["asked"], "what is up");
}

using PanelVerbs = VerbDesk;

TEST_F(PanelVerbs, CatalogueOpenCloseAndPowerUp) {
    startManager();
    auto list = data(run("panel", {"list"}));
    ASSERT_GE(list.size(), 2u);
    bool sawBuiltIn = false;
    // A built-in panel has no address to show, so its row holds a dash. The flag set in the loop
    // keeps the test from passing when the list has no such row at all.
    for (const auto& row : list)
        if (row["builtin"] == true) {
            sawBuiltIn = true;
            EXPECT_EQ(row["url"], "\u2014");
        }
    EXPECT_TRUE(sawBuiltIn);
    EXPECT_EQ(data(run("panel")), "usage: panel list|open NAME|close NAME");
    EXPECT_EQ(data(run("panel", {"open"})), "usage: panel open NAME");
    auto missing = run("panel", {"open", "Nope"});
    EXPECT_EQ(missing.code, 4);
    // Searching backwards from position 0 matches only at the start, so this tests the prefix and
    // leaves the list of panel names open.
    EXPECT_EQ(data(missing).get<std::string>().rfind("no panel 'Nope'; have: ", 0), 0u);

    // Names match whatever their case, and the answer uses the catalogue's spelling. Later calls
    // mix both spellings for that reason.
    EXPECT_EQ(data(run("panel", {"open", "google messages"})), "GOOGLE MESSAGES open") << "no provider: the web panel";
    EXPECT_TRUE(wm->deskTiles->webPanels.count("GOOGLE MESSAGES"));
    EXPECT_TRUE(wm->deskTiles->panelIsOpen("GOOGLE MESSAGES"));
    EXPECT_EQ(data(run("panel", {"open", "GOOGLE MESSAGES"})), "GOOGLE MESSAGES open") << "already open: unchanged";
    EXPECT_EQ(data(run("status"))["panels"], json({"GOOGLE MESSAGES"}));
    EXPECT_EQ(data(run("panel", {"close", "Google Messages"})), "GOOGLE MESSAGES closed");
    // Closing a closed panel gives the same answer as closing an open one, so callers need not ask
    // for its state first.
    EXPECT_EQ(data(run("panel", {"close", "Google Messages"})), "GOOGLE MESSAGES closed");

    // The same panel name now leads to the Messages tile. The web panel was closed above, so an
    // empty map shows that this open did not create another.
    ASSERT_TRUE(config->setString("messages", "provider", "fake-provider"));
    EXPECT_EQ(data(run("panel", {"open", "GOOGLE MESSAGES"})), "GOOGLE MESSAGES open") << "a provider: the Messages tile";
    EXPECT_TRUE(wm->deskTiles->webPanels.empty());
    EXPECT_TRUE(wm->deskTiles->messagesOnDesk);

    // The second display starts at x = 1440, where the first one ends. The manager needs a moment
    // of loop time to take in the change before the verb counts the displays.
    desk->setDisplays({DeskHome::display(1, CGRect(0, 0, 1440, 900)), DeskHome::display(2, CGRect(1440, 0, 1280, 800))});
    advance(*wm, 0.2);
    EXPECT_EQ(data(run("powerup")), "power-up: 2 display(s), 2160 ms");
}

using PanelToggles = VerbDesk;

TEST_F(PanelToggles, AlertOwnersAndClosingPanels) {
    startManager();
    wm->deskTiles->toggleWebPanel("GOOGLE MESSAGES");
    wm->deskTiles->toggleWebPanel("CLAUDE");
    ASSERT_EQ(wm->deskTiles->webPanels.size(), 2u);
    // Calls the panel's own callback, so the alert passes through the desk and gets the panel's
    // name as its owner. Calling setAlert here would skip that link.
    wm->deskTiles->webPanels.at("CLAUDE")->onAlert(true);
    EXPECT_TRUE(wm->deskTiles->alertOn);
    EXPECT_EQ(wm->deskTiles->alertOwner, "CLAUDE");
    EXPECT_TRUE(Theme::alertActive);
    EXPECT_EQ(logText().find("red alert: true (by CLAUDE)") != std::string::npos, true);
    // Kept so that the repeated alert below can be shown to leave the running pulse alone. A new
    // start time would make the animation jump.
    const double start = Theme::alertPulseStart;
    wm->deskTiles->setAlert(true, std::nullopt);
    EXPECT_EQ(wm->deskTiles->alertOwner, "CLAUDE") << "no new owner keeps the old one";
    EXPECT_EQ(Theme::alertPulseStart, start) << "no change: no new pulse";
    // The list can hold empty entries, which are skipped.
    for (const auto& layer : display().rails().pulseLayers)
        if (layer) {
            EXPECT_TRUE(layer->animation("alert")) << "every pulse layer runs the alert";
        }

    // Closing another panel leaves the alert; closing its owner by window number ends it.
    wm->closePanel(wm->deskTiles->webPanels.at("GOOGLE MESSAGES")->window->windowNumber());
    EXPECT_TRUE(wm->deskTiles->alertOn);
    // The window number is read before the call, because closing removes the panel from the map.
    // As this panel owns the alert, the alert has to end with it.
    wm->closePanel(wm->deskTiles->webPanels.at("CLAUDE")->window->windowNumber());
    EXPECT_FALSE(wm->deskTiles->alertOn);
    EXPECT_FALSE(wm->deskTiles->alertOwner);
    EXPECT_TRUE(wm->deskTiles->webPanels.empty());
    // Planted by hand, with the alert already off. Switching off again changes no state, yet it
    // must still clear the owner, so the call cannot simply return early.
    wm->deskTiles->alertOwner = "stale";
    wm->deskTiles->setAlert(false, std::nullopt);
    EXPECT_FALSE(wm->deskTiles->alertOwner) << "off while off clears any owner";
}

using VideoTileSwitch = VerbDesk;

// The key has two meanings: it plays a link copied since the last press, and otherwise switches
// the tile on or off. The steps depend on each other, since each press starts from what the one
// before left.
TEST_F(VideoTileSwitch, KeyPlayAndCommandW) {
    startManager();
    const std::string id = "dQw4w9WgXcQ";
    // The time in the link becomes the start position, so t=30 gives 30.
    copy("https://youtu.be/" + id + "?t=30");
    wm->deskTiles->tvKey();
    ASSERT_TRUE(wm->deskTiles->video);
    EXPECT_EQ(wm->deskTiles->video->current->video, id);
    EXPECT_EQ(wm->deskTiles->video->current->start, 30);
    EXPECT_NE(configText().find("on = true"), std::string::npos) << configText();
    EXPECT_EQ(data(run("status"))["tv"], true);
    // The board has not changed since the last press, so the link on it is not played again and
    // the tile goes off.
    wm->deskTiles->tvKey();
    EXPECT_FALSE(wm->deskTiles->video) << "nothing newly copied: the key toggles";
    EXPECT_NE(configText().find("on = false"), std::string::npos);

    copy(id);  // a bare id is no link for the key
    wm->deskTiles->tvKey();
    ASSERT_TRUE(wm->deskTiles->video);
    // The tile is on but has nothing to play, which shows that the press counted as a toggle and
    // the bare id was not taken.
    EXPECT_FALSE(wm->deskTiles->video->current);
    // Switches the tile off again, so that the next press can be seen to switch it on.
    wm->deskTiles->tvKey();
    // 1990 blanks, 17 characters of address and 11 of id make 2018, just over the limit. The link
    // at the end is valid, so only the length can keep it from playing.
    copy(std::string(1990, ' ') + "https://youtu.be/" + id);
    wm->deskTiles->tvKey();
    ASSERT_TRUE(wm->deskTiles->video) << "2000 characters or more are never parsed: the key toggles";
    EXPECT_FALSE(wm->deskTiles->video->current);

    // Unlike the key, an explicit play accepts a bare id. With no list and no time given, the
    // answer holds null and 0.
    auto played = wm->deskTiles->tvPlay(id);
    ASSERT_TRUE(played.ok);
    EXPECT_EQ(data(played), json({{"playing", id}, {"video", id}, {"list", nullptr}, {"start", 0}, {"source", "argument"}}));
    // 79 letters, one accented letter and 120 more make 200 characters but 201 bytes. The refusal
    // quotes the first 80 characters. A cut after 80 bytes would split the accented letter and
    // leave broken UTF-8.
    std::string long200 = std::string(79, 'x') + "\u00e9" + std::string(120, 'y');
    auto refused = wm->deskTiles->tvPlay(long200);
    EXPECT_EQ(refused.code, 4);
    EXPECT_EQ(data(refused), "not a YouTube link or video id: " + std::string(79, 'x') + "\u00e9");

    // Read beforehand, because closing the tile also clears the pointer it is read through.
    const uint32_t tile = wm->deskTiles->video->window->windowNumber();
    wm->closePanel(tile);
    EXPECT_FALSE(wm->deskTiles->video) << "Command-W switches the tile off";
    EXPECT_NE(configText().find("on = false"), std::string::npos);
}

using RingFilesVerbs = VerbDesk;

TEST_F(RingFilesVerbs, FilesNewKindsClipAndNames) {
    startManager();
    // The verbs below are given "~/notes", which must resolve to this folder in the test's own
    // home.
    const std::string notes = home / "notes";
    ASSERT_TRUE(Paths::makeDirectories(notes));
    auto md = run("files", {"new", "~/notes", "md"});
    ASSERT_TRUE(md.ok) << md.data;
    EXPECT_EQ(data(md), json({{"created", notes + "/untitled.md"}}));
    EXPECT_EQ(readWholeFile(notes + "/untitled.md").value_or(""), "# Untitled\n");
    // The name is already taken, so the new file gets a number and the first one is not
    // overwritten.
    EXPECT_EQ(data(run("files", {"new", "~/notes", "md"}))["created"], notes + "/untitled 2.md");
    EXPECT_EQ(data(run("files", {"new", "~/notes", "sh", "--name", "go.sh"}))["created"], notes + "/go.sh");
    // A shell script is made executable when it is created.
    EXPECT_TRUE(Paths::isExecutableFile(notes + "/go.sh"));

    struct Refusal {
        std::vector<std::string> words;
        int code;
        std::string text;
    };
    // A folder that does not exist is a failure with code 1, while wrong words give code 2. The
    // refused names are those that could lead out of the folder: a slash anywhere, or the bare
    // "..".
    const Refusal refusals[] = {
        {{"new", "~/missing", "md"}, 1, "not a folder: " + home / "missing"},
        {{"new", "~/notes", "pdf"}, 2, "kind: md txt swift json sh clip"},
        {{"new", "~/notes"}, 2, "usage: vorn files new <dir> <md|txt|swift|json|sh|clip> [--name N]"},
        {{"old", "~/notes", "md"}, 2, "usage: vorn files new <dir> <md|txt|swift|json|sh|clip> [--name N]"},
        {{"new", "~/notes", "md", "--name", "../x"}, 2, "--name: a plain file name"},
        {{"new", "~/notes", "md", "--name", "a/b"}, 2, "--name: a plain file name"},
        {{"new", "~/notes", "md", "--name", ".."}, 2, "--name: a plain file name"},
    };
    for (const auto& r : refusals) {
        auto got = run("files", r.words);
        EXPECT_EQ(got.code, r.code) << ::testing::PrintToString(r.words);
        EXPECT_EQ(data(got), r.text);
    }
    // "../x" taken from the notes folder would land here, so this checks the disk as well as the
    // message.
    EXPECT_FALSE(Paths::exists(home / "x")) << "nothing left the folder";

    // The board was written, but with empty text, which counts as having none.
    copy("");
    EXPECT_EQ(data(run("files", {"new", "~/notes", "clip"})), "clipboard has no text");
    copy("{\"a\": 1}");
    auto clip = data(run("files", {"new", "~/notes", "clip", "--name", "data.json"}));
    EXPECT_EQ(clip["created"], notes + "/data.json");
    // The copied text has no line break at its end, and the file gets one.
    EXPECT_EQ(readWholeFile(notes + "/data.json").value_or(""), "{\"a\": 1}\n");
}

using FeedbackReview = VerbDesk;

TEST_F(FeedbackReview, DraftIsPresentedAndAnOpenCardGivesWay) {
    startManager();
    // The draft leaves gaps on purpose: the title is trimmed, an empty "via" becomes "an agent",
    // and a missing type becomes "bug".
    auto r = run("feedback-review", {"{\"title\":\"  Rail flickers \",\"via\":\"\"}"});
    ASSERT_TRUE(r.ok) << r.data;
    EXPECT_EQ(data(r), json({{"presented", true}, {"via", "an agent"}, {"type", "bug"}, {"title", "Rail flickers"}}));
    // Both pointers are checked first, so a missing card fails the test here and does not crash on
    // the next line.
    ASSERT_TRUE(deskServiceParts(*wm).deskInfoCards->feedbackCards && deskServiceParts(*wm).deskInfoCards->feedbackCards->shown);
    EXPECT_EQ(deskServiceParts(*wm).deskInfoCards->feedbackCards->shown->title, "Rail flickers");
    EXPECT_NE(logText().find("feedback: an agent drafted a bug \u2014 presented for review"), std::string::npos);

    // The type is accepted in capitals and reported in small letters. The first card is still open
    // at this point, so its replacement is tested too.
    auto second = run("feedback-review", {"{\"title\":\"Add a clock\",\"type\":\"FEATURE\",\"via\":\"codex\"}"});
    EXPECT_EQ(data(second)["type"], "feature");
    EXPECT_TRUE(deskServiceParts(*wm).deskInfoCards->feedbackCards->feedbackOpen()) << "the open card is replaced, not closed";
    EXPECT_EQ(deskServiceParts(*wm).deskInfoCards->feedbackCards->shown->title, "Add a clock");
    // Joined by a space, the two words would be valid JSON. The refusal shows that the verb does
    // not join them, so a draft has to arrive as one word.
    EXPECT_EQ(data(run("feedback-review", {"{\"title\":", "\"x\"}"})), "feedback-review: expected a JSON draft");
}

using SessionReportVerb = VerbDesk;

TEST_F(SessionReportVerb, SessionsComeFromTheRecoveryList) {
    startManager();
    EXPECT_EQ(data(run("sessions")), json::array()) << "nothing recoverable";
    // One session the ledger saw go a minute ago without a clean exit.
    const double now = std::chrono::duration<double>(wm->loop().sharedClock()->wallNow().time_since_epoch()).count() -
                       978307200.0;
    SessionLedger::Entry e;
    e.sessionId = "abc";
    e.name = "vorn";
    // Both times lie 60 seconds back, so the session was last seen at the moment it went.
    e.lastSeen = now - 60;
    e.goneAt = now - 60;
    // Put straight into the ledger under its own id, so the verb has something to find without a
    // real session having run and ended.
    deskAgents(*wm).sessions->ledger.entries["abc"] = e;
    auto rows = data(run("sessions"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["session_id"], "abc");
    EXPECT_TRUE(rows[0]["holder"].is_null());
}

}  // namespace
}  // namespace vorn::test
