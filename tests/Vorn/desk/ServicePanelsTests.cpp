// The Cloudflare tile and the fleet-comms panel on a desk: opening, closing and reopening with the
// last read shown at once and one timer; one read of each kind at a time; drill answers that come
// too late; `tollo view` targets; the return of the panels at start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/cloudflare/CloudflareTile.h"
#include "Vorn/desk/DocumentOpener.h"
#include "Vorn/tollo/TolloTile.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "tests/Vorn/control/ServiceTestDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;
using ServicePanels = ServiceDesk;

// Only the name differs between the snapshots built here, so a later check on the name tells which
// read a tile is showing.
Cloudflare::Snapshot accountNamed(const std::string& name) {
    Cloudflare::Snapshot s;
    s.account = Cloudflare::Account{"id", name};
    return s;
}

// A read stays open until the test calls `answer`, so the fetch count can be checked while one is
// still running. The count is cumulative: 1 after opening, 2 after reopening and 3 after the timer
// has fired once.
TEST_F(ServicePanels, OpenCloseOpenShowsTheLastReadAtOnceWithOneTimer) {
    startManager();
    deskServiceParts(*wm).cloudflarePanel->toggle();
    ASSERT_TRUE(deskServiceParts(*wm).cloudflarePanel->isOpen());
    EXPECT_TRUE(onDesk("VORN\u00b7CLOUDFLARE"));
    EXPECT_EQ(deskServiceParts(*wm).cloudflarePanel->tile->window->title(), "VORN\u00b7CLOUDFLARE");
    // The fallback handed to `boolFor` is the opposite of the expected value, so a key that was
    // never written fails the check. The same holds for the check after closing.
    EXPECT_TRUE(UserDefaults::standard().boolFor("cloudflare.open", false));
    EXPECT_EQ(cloudflare->fetches, 1) << "a read starts at once";
    EXPECT_TRUE(deskServiceParts(*wm).cloudflarePanel->tile->view->scanning());
    deskServiceParts(*wm).cloudflarePanel->refresh();
    EXPECT_EQ(cloudflare->fetches, 1) << "no second read while one runs";
    cloudflare->answer(accountNamed("Acme"));
    EXPECT_FALSE(deskServiceParts(*wm).cloudflarePanel->tile->view->scanning());
    ASSERT_TRUE(deskServiceParts(*wm).cloudflarePanel->tile->view->snapshot);
    EXPECT_EQ(deskServiceParts(*wm).cloudflarePanel->tile->view->snapshot->account->name, "Acme");

    // Held separately because the visibility check below needs the window after the panel has
    // closed.
    auto window = deskServiceParts(*wm).cloudflarePanel->tile->window;
    deskServiceParts(*wm).cloudflarePanel->toggle();
    EXPECT_FALSE(deskServiceParts(*wm).cloudflarePanel->isOpen());
    EXPECT_FALSE(onDesk("VORN\u00b7CLOUDFLARE")) << "closing takes it off the desk";
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(UserDefaults::standard().boolFor("cloudflare.open", true));
    EXPECT_EQ(deskServiceParts(*wm).cloudflarePanel->timer, 0u);
    // The command answers from the panel's kept snapshot, so a closed tile still has data to
    // report.
    EXPECT_EQ(json::parse(run("cloudflare").data)["account"], "Acme") << "the last read outlives the tile";

    deskServiceParts(*wm).cloudflarePanel->toggle();
    ASSERT_TRUE(deskServiceParts(*wm).cloudflarePanel->tile->view->snapshot) << "the reopened tile shows the last read before its own";
    EXPECT_EQ(deskServiceParts(*wm).cloudflarePanel->tile->view->snapshot->account->name, "Acme");
    EXPECT_EQ(cloudflare->fetches, 2);
    // This read has to be answered before the clock moves: while it is open, another refresh
    // starts nothing and the timer's read would not be counted.
    cloudflare->answer(accountNamed("Beta"));
    // 300.2 s is just past one period of 300 s, so the count rises from 2 to 3; a second timed
    // read would need about 600 s.
    advance(*wm, 300.2, 0.5);
    EXPECT_EQ(cloudflare->fetches, 3) << "one timer: one read per 300 s";
    // Answering first leaves no read open at closing. The count that then stays at 3 is due to the
    // closed tile and not to the rule of one read at a time.
    cloudflare->answer(accountNamed("Gamma"));
    deskServiceParts(*wm).cloudflarePanel->toggle();
    advance(*wm, 301, 0.5);
    EXPECT_EQ(cloudflare->fetches, 3) << "a closed tile reads nothing";
}

// The first half runs with no tile open: the panel itself polls and keeps the radar and the
// failure side by side. A failed poll sets the failure and leaves the snapshot alone, which is why
// a tile opened later can show old data under a banner.
TEST_F(ServicePanels, OnePollAtATimeAndAFailureKeepsTheLastRadar) {
    startManager();
    deskServiceParts(*wm).tolloPanel->refresh();
    deskServiceParts(*wm).tolloPanel->refresh();
    ASSERT_EQ(tollo->polls.size(), 1u) << "`tollo refresh` while a poll runs starts nothing";
    // A radar poll carries neither a channel nor a recent count; a drill poll carries both.
    EXPECT_FALSE(tollo->polls.front().channel);
    EXPECT_FALSE(tollo->polls.front().recent);
    tollo->answer(radar(1'800'000'000));
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->scanning);
    deskServiceParts(*wm).tolloPanel->refresh();
    // The three texts are title, detail and fix. The log line gets the first two, the `tollo`
    // status all three.
    tollo->answer(TolloClient::Failure{"poll failed (exit 3)", "hub down", "tollo login"});
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->snapshot);
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->snapshot->asOf, 1'800'000'000);
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->failure);
    EXPECT_NE(logText().find("tollo: poll failed \u2014 poll failed (exit 3) \u00b7 hub down"), std::string::npos);
    enrol();
    json status = json::parse(run("tollo").data);
    // 1'800'000'000 seconds after the start of 1970 is this time, so the status still dates the
    // radar by the last good poll although a later one failed.
    EXPECT_EQ(status["as_of"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(status["failure"], (json{{"title", "poll failed (exit 3)"}, {"detail", "hub down"}, {"fix", "tollo login"}}));

    deskServiceParts(*wm).tolloPanel->toggle();
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->tile);
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->tile->view->failure()->title, "poll failed (exit 3)") << "the banner shows at once";
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->tile->view->snapshot);
    // Answered polls leave this list, unlike the Cloudflare fetch count, which only grows. Two
    // were answered above, so the single entry is the poll that opening the tile started.
    ASSERT_EQ(tollo->polls.size(), 1u);
    tollo->answer(radar(1'800'000'060));
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->failure) << "a good poll clears the failure";
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->tile->view->failure());
    // The new radar is 60 s younger than the kept one, which shows that the open tile follows the
    // panel's snapshot.
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->tile->view->snapshot->asOf, 1'800'000'060);
}

// Pins the window's look and behaviour, since a borderless window has to be told explicitly to
// take the keyboard, cast a shadow and join window cycling.
TEST_F(ServicePanels, TheTolloPanelIsATerminalTileWindowOnTheDesk) {
    startManager();
    deskServiceParts(*wm).tolloPanel->toggle();
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->tile);
    auto window = deskServiceParts(*wm).tolloPanel->tile->window;
    // Going through a base pointer first makes the cast ask the object itself at run time,
    // whatever type the tile declares for its window.
    EXPECT_TRUE(std::dynamic_pointer_cast<TermWindow>(std::shared_ptr<Window>(window)));
    EXPECT_TRUE(onDesk("VORN\u00b7TOLLO"));
    EXPECT_EQ(window->title(), "VORN\u00b7TOLLO");
    EXPECT_EQ(window->frame().size, CGSize(1400, 820));
    EXPECT_EQ(window->styleMask(), uint64_t(WindowStyle::resizable)) << "no title bar, no buttons";
    EXPECT_TRUE(window->canBecomeKey()) << "borderless, it still takes the keyboard";
    EXPECT_TRUE(window->canBecomeMain());
    EXPECT_FALSE(window->isReleasedWhenClosed);
    EXPECT_FALSE(window->isOpaque);
    EXPECT_TRUE(window->hasShadow);
    EXPECT_EQ(window->backgroundColor, Color::clear());
    EXPECT_EQ(window->collectionBehavior, CollectionBehavior::managed | CollectionBehavior::participatesInCycle);
    // The view is the content view itself with no wrapper between, so a new content size has to
    // reach it directly, as the next check shows.
    EXPECT_EQ(window->contentView().get(), deskServiceParts(*wm).tolloPanel->tile->view.get());
    window->setContentSize(CGSize(1000, 600));
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->tile->view->bounds().size, CGSize(1000, 600)) << "the panel follows the window";
    deskServiceParts(*wm).tolloPanel->toggle();
    EXPECT_FALSE(window->isVisible());
}

// An answer counts only if its channel is still the one drilled into when it arrives. The test
// lets answers come after the user moved to another channel, and after the panel closed.
TEST_F(ServicePanels, LateDrillAnswersAreDropped) {
    startManager();
    deskServiceParts(*wm).tolloPanel->toggle();
    tollo->answer(radar(1'800'000'000));
    // This reference is good only while the tile exists; nothing may use it after the `toggle`
    // that closes the panel below.
    TolloView& view = *deskServiceParts(*wm).tolloPanel->tile->view;
    view.openChannel("ops");
    // The radar poll was answered above, so the one entry left is the drill poll.
    ASSERT_EQ(tollo->polls.size(), 1u);
    EXPECT_EQ(tollo->polls.back().channel, "ops");
    EXPECT_EQ(tollo->polls.back().recent, 20);
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->scanning) << "a drill poll is not the radar's poll";
    // Asked before `ops` has answered, so the `ops` answer comes in while `dev` is the drilled
    // channel and must leave the detail empty.
    view.openChannel("dev");
    tollo->answer(radar(1'800'000'010, "ops"));
    EXPECT_FALSE(view.detail) << "the user drilled into another channel since";
    tollo->answer(radar(1'800'000'010, "dev"));
    ASSERT_TRUE(view.detail);
    EXPECT_EQ(view.detail->name, "dev");
    // The drill answers are dated 10 s later than the radar, so a mix-up between the two would
    // show here as 1'800'000'010.
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->snapshot->asOf, 1'800'000'000) << "drill answers never replace the radar";
    // Left unanswered while the panel closes, so the answer finds no view to go to.
    view.openChannel("ops");
    deskServiceParts(*wm).tolloPanel->toggle();
    tollo->answer(radar(1'800'000'020, "ops"));  // the panel is gone: nothing happens
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->tile);
}

// `view` takes `#channel:number` for an envelope, other `#` text for a channel and a bare word for
// a section. True means the target was understood, not that the read worked: `#ops:43` returns
// true and fails only when its answer comes.
TEST_F(ServicePanels, ViewTargets) {
    startManager();
    // Records each path in place of opening it, so the test can see which file the panel handed
    // over.
    struct Opened final : DocumentOpener {
        std::vector<std::string> paths;
        void openDocument(const std::string& path) override { paths.push_back(path); }
    };
    auto opened = std::make_shared<Opened>();
    deskServiceParts(*wm).tolloPanel->documents = opened;
    const auto& shown = opened->paths;
    EXPECT_TRUE(deskServiceParts(*wm).tolloPanel->view("#ops:42"));
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->tile) << "an envelope opens no panel";
    ASSERT_EQ(tollo->shows.size(), 1u);
    EXPECT_EQ(tollo->shows.front(), std::make_pair(std::string("ops"), 42LL));
    // The callback gets the path of the envelope's file, or no value when it could not be read;
    // the second case puts a line on the console instead of opening a document.
    tollo->showDone.front()("/tmp/envelope-42.md");
    EXPECT_EQ(shown, std::vector<std::string>{"/tmp/envelope-42.md"});
    EXPECT_TRUE(deskServiceParts(*wm).tolloPanel->view("#ops:43"));
    tollo->showDone.back()(std::nullopt);
    auto& console = wm->displays.begin()->second->console();
    ASSERT_TRUE(console.s.appText);
    EXPECT_EQ(console.s.appText->string, "TOLLO \u00b7 COULD NOT READ #OPS 43");

    // `x` is no number, so this is not an envelope: the whole of `ops:x` is taken as a channel
    // name and the panel opens on it.
    EXPECT_TRUE(deskServiceParts(*wm).tolloPanel->view("#ops:x"));
    ASSERT_TRUE(deskServiceParts(*wm).tolloPanel->tile);
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->tile->view->drill, "ops:x");
    // The order matters here: the channel drilled into above must still be set for the section to
    // have something to leave.
    EXPECT_TRUE(deskServiceParts(*wm).tolloPanel->view("roster"));
    EXPECT_EQ(deskServiceParts(*wm).tolloPanel->tile->view->section(), TolloView::Section::roster);
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->tile->view->drill) << "a section leaves the drilled channel";
    EXPECT_EQ(UserDefaults::standard().string("tollo.section"), "ROSTER");
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->view("everything"));
    // A line break makes a channel name invalid, and the target is refused outright.
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->view("#a\nb"));
}

// Both panels are stored as open, but each also needs its own condition: a token for Cloudflare,
// enrolment for tollo. An unmet condition keeps the panel closed without clearing the stored
// choice, so a later `reopenPanels` can still act on it.
TEST_F(ServicePanels, StartBringsBackOnlyWhatCanBeReached) {
    UserDefaults::standard().setBool("cloudflare.open", true);
    UserDefaults::standard().setBool("tollo.open", true);
    cloudflare->token = false;
    startManager();
    // Gives the start time to bring panels back, so that finding them closed means they were held
    // back and not merely late.
    advance(*wm, 1);
    EXPECT_FALSE(deskServiceParts(*wm).cloudflarePanel->isOpen()) << "no token: stays closed";
    EXPECT_TRUE(UserDefaults::standard().boolFor("cloudflare.open", false)) << "and the choice stays";
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->isOpen()) << "not enrolled";
    cloudflare->token = true;
    enrol();
    wm->services->reopenPanels();
    EXPECT_TRUE(deskServiceParts(*wm).cloudflarePanel->isOpen());
    EXPECT_TRUE(deskServiceParts(*wm).tolloPanel->isOpen());
    // Closing the tile by its name (the console row, Command-W) closes the panel.
    for (const auto& [id, record] : std::map<WindowID, Managed>(wm->windows))
        if (record.appName == "VORN\u00b7TOLLO") wm->closeOwnTile(record);
    EXPECT_FALSE(deskServiceParts(*wm).tolloPanel->isOpen());
    // Closing by name also clears the stored choice, just as `toggle` does, so the next start
    // leaves the panel closed.
    EXPECT_FALSE(UserDefaults::standard().boolFor("tollo.open", true));
}

}  // namespace
}  // namespace vorn::test
