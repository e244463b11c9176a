// The ideas drawer in the agent tile's side-drawer slot: shown for the current tab's project, its
// jot, hand and mark bound to the idea store with the tile's flashes, its switch to the files drawer.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/RemoteFixture.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"

namespace vorn {
namespace {

// The desk as the store sees it, for a tile the test drives itself: hails are sent at once.
struct QuietHost : ThoughtsHost {
    // Texts in the order they were sent; sendHail is the only method of this host that leaves a
    // trace.
    std::vector<std::string> hails;
    bool tileOpen() override { return true; }
    std::vector<Tab> tabs() override { return {}; }
    int currentTab() override { return -1; }
    void openTile() override {}
    // Calls done(true) before it returns, so whatever the caller does on completion runs inside
    // the very call that sent the hail, with no loop turn needed.
    void sendHail(const std::string& text, int, std::function<void(bool)> done) override {
        hails.push_back(text);
        done(true);
    }
    void linkLane(const std::string&, const std::string&) override {}
    void setDrawer(const std::optional<std::string>&) override {}
    std::optional<std::string> laneHolderPath() override { return std::nullopt; }
    std::optional<std::string> newStructured(const std::string&, const std::string&, const std::string&,
                                             const std::vector<std::string>&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<nlohmann::json> laneRecord(const std::string&) override { return std::nullopt; }
    bool laneAnswers(const std::string&) override { return false; }
    std::optional<std::string> laneRefusal(const std::string&, const std::optional<std::string>&) override {
        return std::nullopt;
    }
    void flashConsoles(const std::string&) override {}
    std::optional<std::string> defaultString(const std::string&) override { return std::nullopt; }
};

TEST(ThoughtsSlot, TheTileWorksTheStoreForItsCurrentTab) {
    test::AppHome home{"vorn-slot"};
    const std::string project = home / "shop";
    ASSERT_TRUE(Paths::makeDirectories(project + "/.git"));
    // The tab's folder will be src, one level below the folder that holds .git, so thoughtsRoot()
    // has to climb to find the project.
    ASSERT_TRUE(Paths::makeDirectories(project + "/src"));
    // The tab's agent: a live process of its own.
    const pid_t agent = ::fork();
    // The child becomes sleep. _exit is reached only when execl fails, and it ends the child
    // without running the test program's own exit handlers.
    if (agent == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Kills and collects the child however the test ends, also when a failed ASSERT returns early.
    // It is declared before the tile, so it is destroyed after it and the agent's pid stays valid
    // for as long as the tile exists.
    struct Reap {
        pid_t pid;
        ~Reap() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{agent};
    auto tile = LinkTile::make();
    LinkTile::Session tab;
    tab.pid = agent;
    tab.name = "SCOUT";
    tab.cwd = project + "/src";
    tab.state = "working";
    tile->sessions.push_back(tab);
    // A second tab with a name but no cwd, for the case without a project at the end.
    LinkTile::Session bare;
    bare.pid = 0;
    bare.name = "NOWHERE";
    tile->sessions.push_back(bare);
    tile->current = 0;
    auto host = std::make_shared<QuietHost>();
    tile->thoughts = Thoughts::make(host, home.loop(), Thoughts::defaultSidecarPath());
    auto& drawer = *tile->thoughtsDrawer;

    EXPECT_EQ(tile->ideas().thoughtsRoot(), project) << "the tab's folder, up to its project";
    // Nothing refreshes the drawer between this call and the checks, so opening it must itself
    // fill in the hand target and the root.
    tile->setDrawer("thoughts");
    EXPECT_FALSE(drawer.isHidden());
    EXPECT_EQ(drawer.handTarget, "SCOUT");
    EXPECT_EQ(drawer.root, project);

    // The jot goes in through the field's Return command, so the key handling is covered too; the
    // later "lost" jot calls onJot directly.
    drawer.jot->setStringValue("fix the tab order");
    drawer.doCommandBySelector(*drawer.jot, "insertNewline:");
    EXPECT_EQ(tile->placeholder, "THOUGHT #1 KEPT");
    ASSERT_EQ(drawer.rows.size(), 1u) << "the drawer is refreshed after the jot";
    EXPECT_EQ(Ideas::load(project).idea(1)->text, "fix the tab order");

    // The session's state is "working", so the hand is kept until the turn ends instead of being
    // sent now.
    drawer.onHand(1, "next");
    EXPECT_EQ(tile->placeholder, "THOUGHT #1 \u2192 SCOUT AT ITS TURN END");
    ASSERT_TRUE(drawer.rows[0].hand);
    EXPECT_EQ(drawer.rows[0].hand->pid, agent);
    // The single thought is counted twice: it stays in the inbox while its hand waits.
    EXPECT_EQ(drawer.sub->stringValue(), "1 INBOX \u00B7 0 REFINING \u00B7 1 WAITING TO HAND");

    drawer.onMark(1, Ideas::Status::done);
    EXPECT_TRUE(drawer.rows.empty());
    EXPECT_FALSE(tile->thoughts->sidecar.find(IdeaSidecar::key(project, 1))->hand) << "a waiting hand is withdrawn";

    // QuietHost gives no holder path and starts no structured lane, so refining can only end in
    // this flash.
    drawer.onRefine(1);
    EXPECT_EQ(tile->placeholder, "REFINE \u00B7 A DESIGN PARTNER NEEDS VORN'S QUON HOLDER");

    // A tab with no folder has no project: the jot is refused with a flash, nothing written.
    tile->current = 1;
    // current was set directly, without a tab switch, so it takes refresh() to bring the new tab's
    // target and root to the drawer.
    tile->refresh();
    EXPECT_EQ(drawer.root, std::nullopt);
    EXPECT_EQ(drawer.handTarget, "NOWHERE");
    drawer.onJot("lost");
    EXPECT_EQ(tile->placeholder, "THOUGHTS \u00B7 NO PROJECT ON THIS TAB");
    // The one idea left is the first jot: marking it done took it out of the drawer's rows but not
    // out of the file.
    EXPECT_EQ(Ideas::load(project).ideas.size(), 1u);

    drawer.switcher->onClick();
    EXPECT_EQ(tile->drawerMode, "files");
    EXPECT_TRUE(drawer.isHidden());
    tile->close();
}

}  // namespace
}  // namespace vorn
