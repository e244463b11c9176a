// The Cloudflare tile and the fleet-comms panel on a desk: opening, closing and reopening with the
// last read shown at once and one timer; one read of each kind at a time; drill answers that come
// too late; `tollo view` targets; the return of the panels at start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/cloudflare/CloudflareTile.h"
#include "Vorn/desk/TolloTile.h"
#include "tests/Vorn/control/ServiceTestDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;
using ServicePanels = ServiceDesk;

Cloudflare::Snapshot accountNamed(const std::string& name) {
    Cloudflare::Snapshot s;
    s.account = Cloudflare::Account{"id", name};
    return s;
}

TEST_F(ServicePanels, OpenCloseOpenShowsTheLastReadAtOnceWithOneTimer) {
    startManager();
    wm->toggleCloudflare();
    ASSERT_TRUE(wm->cloudflareIsOpen());
    EXPECT_TRUE(onDesk("VORN\u00b7CLOUDFLARE"));
    EXPECT_EQ(wm->cloudflare->window->title(), "VORN\u00b7CLOUDFLARE");
    EXPECT_TRUE(UserDefaults::standard().boolFor("cloudflare.open", false));
    EXPECT_EQ(cloudflare->fetches, 1) << "a read starts at once";
    EXPECT_TRUE(wm->cloudflare->view->scanning());
    wm->refreshCloudflare();
    EXPECT_EQ(cloudflare->fetches, 1) << "no second read while one runs";
    cloudflare->answer(accountNamed("Acme"));
    EXPECT_FALSE(wm->cloudflare->view->scanning());
    ASSERT_TRUE(wm->cloudflare->view->snapshot);
    EXPECT_EQ(wm->cloudflare->view->snapshot->account->name, "Acme");

    auto window = wm->cloudflare->window;
    wm->toggleCloudflare();
    EXPECT_FALSE(wm->cloudflareIsOpen());
    EXPECT_FALSE(onDesk("VORN\u00b7CLOUDFLARE")) << "closing takes it off the desk";
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(UserDefaults::standard().boolFor("cloudflare.open", true));
    EXPECT_EQ(wm->cloudflareTimer, 0u);
    EXPECT_EQ(json::parse(run("cloudflare").data)["account"], "Acme") << "the last read outlives the tile";

    wm->toggleCloudflare();
    ASSERT_TRUE(wm->cloudflare->view->snapshot) << "the reopened tile shows the last read before its own";
    EXPECT_EQ(wm->cloudflare->view->snapshot->account->name, "Acme");
    EXPECT_EQ(cloudflare->fetches, 2);
    cloudflare->answer(accountNamed("Beta"));
    advance(*wm, 300.2, 0.5);
    EXPECT_EQ(cloudflare->fetches, 3) << "one timer: one read per 300 s";
    cloudflare->answer(accountNamed("Gamma"));
    wm->toggleCloudflare();
    advance(*wm, 301, 0.5);
    EXPECT_EQ(cloudflare->fetches, 3) << "a closed tile reads nothing";
}

TEST_F(ServicePanels, OnePollAtATimeAndAFailureKeepsTheLastRadar) {
    startManager();
    wm->refreshTollo();
    wm->refreshTollo();
    ASSERT_EQ(tollo->polls.size(), 1u) << "`tollo refresh` while a poll runs starts nothing";
    EXPECT_FALSE(tollo->polls.front().channel);
    EXPECT_FALSE(tollo->polls.front().recent);
    tollo->answer(radar(1'800'000'000));
    EXPECT_FALSE(wm->tolloScanning);
    wm->refreshTollo();
    tollo->answer(TolloClient::Failure{"poll failed (exit 3)", "hub down", "tollo login"});
    ASSERT_TRUE(wm->tolloSnapshot);
    EXPECT_EQ(wm->tolloSnapshot->asOf, 1'800'000'000);
    ASSERT_TRUE(wm->tolloFailure);
    EXPECT_NE(logText().find("tollo: poll failed \u2014 poll failed (exit 3) \u00b7 hub down"), std::string::npos);
    enrol();
    json status = json::parse(run("tollo").data);
    EXPECT_EQ(status["as_of"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(status["failure"], (json{{"title", "poll failed (exit 3)"}, {"detail", "hub down"}, {"fix", "tollo login"}}));

    wm->toggleTollo();
    ASSERT_TRUE(wm->tollo);
    EXPECT_EQ(wm->tollo->view->failure()->title, "poll failed (exit 3)") << "the banner shows at once";
    ASSERT_TRUE(wm->tollo->view->snapshot);
    ASSERT_EQ(tollo->polls.size(), 1u);
    tollo->answer(radar(1'800'000'060));
    EXPECT_FALSE(wm->tolloFailure) << "a good poll clears the failure";
    EXPECT_FALSE(wm->tollo->view->failure());
    EXPECT_EQ(wm->tollo->view->snapshot->asOf, 1'800'000'060);
}

TEST_F(ServicePanels, TheTolloPanelIsATerminalTileWindowOnTheDesk) {
    startManager();
    wm->toggleTollo();
    ASSERT_TRUE(wm->tollo);
    auto window = wm->tollo->window;
    EXPECT_TRUE(std::dynamic_pointer_cast<TermTile::TermWindow>(std::shared_ptr<Window>(window)));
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
    EXPECT_EQ(window->contentView().get(), wm->tollo->view.get());
    window->setContentSize(CGSize(1000, 600));
    EXPECT_EQ(wm->tollo->view->bounds().size, CGSize(1000, 600)) << "the panel follows the window";
    wm->toggleTollo();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ServicePanels, LateDrillAnswersAreDropped) {
    startManager();
    wm->toggleTollo();
    tollo->answer(radar(1'800'000'000));
    TolloView& view = *wm->tollo->view;
    view.openChannel("ops");
    ASSERT_EQ(tollo->polls.size(), 1u);
    EXPECT_EQ(tollo->polls.back().channel, "ops");
    EXPECT_EQ(tollo->polls.back().recent, 20);
    EXPECT_FALSE(wm->tolloScanning) << "a drill poll is not the radar's poll";
    view.openChannel("dev");
    tollo->answer(radar(1'800'000'010, "ops"));
    EXPECT_FALSE(view.detail) << "the user drilled into another channel since";
    tollo->answer(radar(1'800'000'010, "dev"));
    ASSERT_TRUE(view.detail);
    EXPECT_EQ(view.detail->name, "dev");
    EXPECT_EQ(wm->tolloSnapshot->asOf, 1'800'000'000) << "drill answers never replace the radar";
    view.openChannel("ops");
    wm->toggleTollo();
    tollo->answer(radar(1'800'000'020, "ops"));  // the panel is gone: nothing happens
    EXPECT_FALSE(wm->tollo);
}

TEST_F(ServicePanels, ViewTargets) {
    startManager();
    std::vector<std::string> shown;
    wm->showDocumentPath = [&](const std::string& path) { shown.push_back(path); };
    EXPECT_TRUE(wm->tolloView("#ops:42"));
    EXPECT_FALSE(wm->tollo) << "an envelope opens no panel";
    ASSERT_EQ(tollo->shows.size(), 1u);
    EXPECT_EQ(tollo->shows.front(), std::make_pair(std::string("ops"), 42LL));
    tollo->showDone.front()("/tmp/envelope-42.md");
    EXPECT_EQ(shown, std::vector<std::string>{"/tmp/envelope-42.md"});
    EXPECT_TRUE(wm->tolloView("#ops:43"));
    tollo->showDone.back()(std::nullopt);
    auto& console = wm->displays.begin()->second->console();
    ASSERT_TRUE(console.s.appText);
    EXPECT_EQ(console.s.appText->string, "TOLLO \u00b7 COULD NOT READ #OPS 43");

    EXPECT_TRUE(wm->tolloView("#ops:x"));
    ASSERT_TRUE(wm->tollo);
    EXPECT_EQ(wm->tollo->view->drill, "ops:x");
    EXPECT_TRUE(wm->tolloView("roster"));
    EXPECT_EQ(wm->tollo->view->section(), TolloView::Section::roster);
    EXPECT_FALSE(wm->tollo->view->drill) << "a section leaves the drilled channel";
    EXPECT_EQ(UserDefaults::standard().string("tollo.section"), "ROSTER");
    EXPECT_FALSE(wm->tolloView("everything"));
    EXPECT_FALSE(wm->tolloView("#a\nb"));
}

TEST_F(ServicePanels, StartBringsBackOnlyWhatCanBeReached) {
    UserDefaults::standard().setBool("cloudflare.open", true);
    UserDefaults::standard().setBool("tollo.open", true);
    cloudflare->token = false;
    startManager();
    advance(*wm, 1);
    EXPECT_FALSE(wm->cloudflareIsOpen()) << "no token: stays closed";
    EXPECT_TRUE(UserDefaults::standard().boolFor("cloudflare.open", false)) << "and the choice stays";
    EXPECT_FALSE(wm->tolloIsOpen()) << "not enrolled";
    cloudflare->token = true;
    enrol();
    wm->reopenServicePanels();
    EXPECT_TRUE(wm->cloudflareIsOpen());
    EXPECT_TRUE(wm->tolloIsOpen());
    // Closing the tile by its name (the console row, Command-W) closes the panel.
    for (const auto& [id, record] : std::map<WindowID, Managed>(wm->windows))
        if (record.appName == "VORN\u00b7TOLLO") wm->closeOwnTile(record);
    EXPECT_FALSE(wm->tolloIsOpen());
    EXPECT_FALSE(UserDefaults::standard().boolFor("tollo.open", true));
}

}  // namespace
}  // namespace vorn::test
