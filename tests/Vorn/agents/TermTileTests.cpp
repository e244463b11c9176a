// The terminal tile's session half against a holder played by the test on a real unix socket: what
// it sends (kill, keys, hail with its Return, size pushes, replies to the program), what it makes
// of the holder's frames (output into the screen, status objects, the exit told once, frames split
// across reads), its prompt runs, and the end of the connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/TermTileCard.h"
#include "Vorn/agents/VornTerminalView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/agents/ProcessTree.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// One listening socket for a session id; accepts one viewer and collects the frames it sends.
struct FakeHolder {
    int listener = -1;
    int peer = -1;
    std::thread reader;
    std::mutex mutex;
    std::vector<TermZera::Frame> got;

    explicit FakeHolder(const std::string& path) {
        Paths::makeDirectories(Paths::parent(path), 0700);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
        ::listen(listener, 4);
    }
    ~FakeHolder() {
        hangUp();
        if (reader.joinable()) reader.join();
        ::close(listener);
    }
    void accept() {
        acceptSilently();
        startReading();
    }
    // Takes the viewer and reads nothing from it until told: a holder too busy to read.
    void acceptSilently() { peer = ::accept(listener, nullptr, nullptr); }
    void startReading() {
        reader = std::thread([this] {
            TermZera::Decoder d;
            uint8_t buf[4096];
            for (;;) {
                ssize_t n = ::read(peer, buf, sizeof buf);
                if (n <= 0) break;
                auto frames = d.push(buf, size_t(n));
                std::lock_guard lock(mutex);
                got.insert(got.end(), frames.begin(), frames.end());
            }
        });
    }
    void send(const Bytes& bytes) { ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Bytes sent that the tile's side has not read yet.
    size_t unread() const {
        int n = 0;
        return ::ioctl(peer, SIOCOUTQ, &n) == 0 ? size_t(n) : size_t(-1);
    }
    void hangUp() {
        if (peer >= 0) ::shutdown(peer, SHUT_RDWR);
    }
    std::vector<TermZera::Frame> frames() {
        std::lock_guard lock(mutex);
        return got;
    }
    std::vector<std::string> inputs() {
        std::vector<std::string> out;
        for (const auto& f : frames())
            if (f.type == TermZera::kInput) out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }
    std::vector<json> ops() {
        std::vector<json> out;
        for (const auto& f : frames())
            if (f.type == TermZera::kJson) out.push_back(json::parse(f.payload.begin(), f.payload.end()));
        return out;
    }
};

struct TermTileTest : DeskHome {
    const std::string id = "00c0ffee";
    std::string sockPath() { return LaneLink::sessionsFolder() + "/" + id + ".sock"; }
    bool until(const std::function<bool()>& p) {
        return eventually(p, 10, [this] { loop.runOnce(0.005); });
    }
    std::string logText() const {
        std::ifstream in(Log::url());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(TermTileTest, NoHolderNoAttachAndNothingSent) {
    auto tile = TermTile::make(id, "API");
    EXPECT_FALSE(tile->attach());
    EXPECT_FALSE(tile->attached());
    tile->kill();
    tile->term->setFrameSize(CGSize(300, 200));
    EXPECT_FALSE(tile->sentSize()) << "a size change before attaching sends nothing";
    EXPECT_EQ(tile->window->title(), "VORN·TERM · API");
    EXPECT_FALSE(TermTile::make("../x", "X")->attach()) << "an id that is no holder id is never connected";
}

TEST_F(TermTileTest, SendsOpsKeysHailAndSizes) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    tile->keys(Bytes{0x1B, 0x5B, 0x41});
    tile->hail("ls");
    ASSERT_TRUE(until([&] { return holder.frames().size() >= 2; }));
    EXPECT_EQ(holder.inputs(), (std::vector<std::string>{"\x1b[A", "ls"}));
    EXPECT_TRUE(holder.ops().empty());
    loop.advance(0.25);
    ASSERT_TRUE(until([&] { return holder.inputs().size() == 3; }));
    EXPECT_EQ(holder.inputs().back(), "\r");
    // Nothing changed its size: the holder hears it 2.5 s after attaching.
    EXPECT_FALSE(tile->sentSize());
    loop.advance(2.3);
    // The first size is followed by the ask for the status only on change: a holder waiting for
    // its first viewer's size reads nothing before it.
    ASSERT_TRUE(until([&] { return holder.ops().size() == 2; }));
    EXPECT_EQ(holder.ops()[0], (json{{"cols", tile->term->columns()}, {"op", "resize"}, {"rows", tile->term->rows()}}));
    EXPECT_EQ(holder.ops()[1], (json{{"op", "quiet"}}));
    // The window's layout sizes the terminal inside the frame's bar and column; the ask is not repeated.
    tile->window->setContentSize(CGSize(1000, 700));
    EXPECT_EQ(tile->term->frame(), CGRect(24, 4, 972, 664));
    const CGSize cell = tile->term->cellSize();
    ASSERT_TRUE(until([&] { return holder.ops().size() == 3; }));
    EXPECT_EQ(holder.ops().back(), (json{{"cols", int(972 / cell.width)}, {"op", "resize"}, {"rows", int(664 / cell.height)}}));
    // A sized tile's kill goes alone.
    tile->kill();
    ASSERT_TRUE(until([&] { return holder.ops().size() == 4; }));
    EXPECT_EQ(holder.ops().back(), (json{{"op", "kill"}}));
}

// A tile that goes right after ending its session still delivers the kill when the holder reads
// nothing for a while (a busy machine): its last frames leave after it, and the main thread does
// not wait for them.
TEST_F(TermTileTest, ATileThatGoesDeliversItsLastFramesToAHolderSlowToRead) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.acceptSilently();
    const Bytes typed(size_t(2) << 20, 'x');  // more than the socket holds: the writes wait on the holder
    tile->keys(typed);
    tile->kill();
    const auto before = std::chrono::steady_clock::now();
    tile.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    // The holder's pause is the case under test, not a wait for something to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    holder.startReading();
    ASSERT_TRUE(until([&] {
        auto ops = holder.ops();
        return !ops.empty() && ops.back() == json{{"op", "kill"}};
    })) << holder.frames().size() << " frame(s) came";
    size_t input = 0;
    for (const auto& f : holder.frames())
        if (f.type == TermZera::kInput) input += f.payload.size();
    EXPECT_EQ(input, typed.size());
}

TEST_F(TermTileTest, AnEarlySizeChangeMakesTheDeferredPushQuiet) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    tile->term->setFrameSize(CGSize(500, 300));
    loop.advance(3.0);
    ASSERT_TRUE(until([&] { return holder.ops().size() >= 2; }));
    loop.runOnce(0.05);
    EXPECT_EQ(holder.ops().size(), 2u) << "one size and the ask for quiet, no second size";
}

TEST_F(TermTileTest, ReadsOutputStatusAndTheEnd) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    int exited = 0, gone = 0;
    tile->onExited = [&](TermTile&) { ++exited; };
    tile->onGone = [&](TermTile&) { ++gone; };
    ASSERT_TRUE(tile->attach());
    holder.accept();
    // An output frame split across two reads, then output and status in one read.
    Bytes out = TermZera::frame(TermZera::kOutput, std::string_view("hello \x1b[6n"));
    holder.send(Bytes(out.begin(), out.begin() + 4));
    loop.runOnce(0.05);
    holder.send(Bytes(out.begin() + 4, out.end()));
    Bytes both = TermZera::frame(TermZera::kOutput, std::string_view("world"));
    Bytes status = TermZera::json(json{{"state", "running"}, {"pid", 4}, {"command", {"/usr/bin/claude"}}});
    both.insert(both.end(), status.begin(), status.end());
    holder.send(both);
    ASSERT_TRUE(until([&] { return tile->record().contains("pid"); }));
    EXPECT_EQ(tile->screenText().substr(0, 11), "hello world");
    EXPECT_FALSE(tile->endsWithWindow()) << "an agent CLI session keeps its tab";
    // The cursor report went back to the program as input.
    ASSERT_TRUE(until([&] { return !holder.inputs().empty(); }));
    EXPECT_EQ(holder.inputs().front(), "\x1b[1;7R");
    // The holder's status every second, the same but for its time stamp: the first one only.
    holder.send(TermZera::json(json{{"last_seen", 1.5}, {"pid", 4}, {"state", "idle"}}));
    ASSERT_TRUE(until([&] { return tile->record().value("last_seen", 0.0) == 1.5; }));
    holder.send(TermZera::json(json{{"last_seen", 2.5}, {"pid", 4}, {"state", "idle"}}));
    holder.send(TermZera::frame(TermZera::kOutput, std::string_view("!")));
    ASSERT_TRUE(until([&] { return tile->screenText().find('!') != std::string::npos; }));
    EXPECT_EQ(tile->record().value("last_seen", 0.0), 1.5) << "a repeat is not handed over";
    holder.send(TermZera::json(json{{"last_seen", 3.5}, {"pid", 5}, {"state", "idle"}}));
    ASSERT_TRUE(until([&] { return tile->record().value("pid", 0) == 5; }));
    EXPECT_EQ(tile->record().value("last_seen", 0.0), 3.5);
    holder.send(TermZera::json(json{{"state", "exited"}}));
    holder.send(TermZera::frame(TermZera::kJson, std::string_view("not json")));
    holder.send(TermZera::json(json{{"state", "exited"}}));
    ASSERT_TRUE(until([&] { return exited == 1; }));
    EXPECT_EQ(tile->record(), (json{{"state", "exited"}}));
    EXPECT_FALSE(tile->endsWithWindow()) << "no command: the agent CLI's default";
    holder.hangUp();
    ASSERT_TRUE(until([&] { return gone == 1; }));
    EXPECT_EQ(exited, 1);
}

TEST_F(TermTileTest, FloodedOutputIsFedInSlicesWithOtherWorkBetween) {
    struct Budget {
        double kept = TermTile::feedBudget;
        ~Budget() { TermTile::feedBudget = kept; }
    } budget;
    TermTile::feedBudget = 0;  // one slice per turn of the loop
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    int gone = 0;
    tile->onGone = [&](TermTile&) { ++gone; };
    ASSERT_TRUE(tile->attach());
    holder.accept();
    std::string flood;
    while (flood.size() < 8 * TermTile::kFeedSlice) flood += "\x1b[2mline of dim output\x1b[0m\r\n";
    flood += "THE END";
    Bytes bytes = TermZera::frame(TermZera::kOutput, flood);
    Bytes status = TermZera::json(json{{"state", "running"}, {"pid", 4}});
    bytes.insert(bytes.end(), status.begin(), status.end());
    holder.send(bytes);
    holder.hangUp();
    ASSERT_TRUE(until([&] { return tile->pendingOutput() > 0; }));
    EXPECT_FALSE(tile->record().contains("pid")) << "the status waits behind the output before it";
    EXPECT_EQ(gone, 0) << "the tile is gone only once everything read is shown";
    // A timer due now runs while output still waits: the main thread is not held by the flood.
    size_t waitingWhenTimerRan = 0;
    loop.after(0, [&] { waitingWhenTimerRan = tile->pendingOutput(); });
    ASSERT_TRUE(until([&] { return gone == 1; }));
    EXPECT_GT(waitingWhenTimerRan, 0u);
    EXPECT_EQ(tile->pendingOutput(), 0u);
    EXPECT_EQ(tile->record()["pid"], 4);
    EXPECT_NE(tile->screenText().find("THE END"), std::string::npos) << tile->screenText();
}

// The budget is the main loop's, not each tile's nor each socket read's: with two tiles flooded,
// one turn of the loop feeds no more than the budget allows in all (one slice when it is 0).
TEST_F(TermTileTest, OneBudgetATurnForEveryTileAndEveryRead) {
    struct Budget {
        double kept = TermTile::feedBudget;
        ~Budget() { TermTile::feedBudget = kept; }
    } budget;
    TermTile::feedBudget = 0;
    const std::string other = "00c0ffef";
    FakeHolder first(sockPath()), second(LaneLink::sessionsFolder() + "/" + other + ".sock");
    auto a = TermTile::make(id, "A"), b = TermTile::make(other, "B");
    ASSERT_TRUE(a->attach());
    first.accept();
    ASSERT_TRUE(b->attach());
    second.accept();
    // Many small frames, so that the reader hands over many reads.
    std::string line;
    while (line.size() < 4000) line += "\x1b[2mline of dim output\x1b[0m\r\n";
    Bytes flood;
    for (int i = 0; i < 40; ++i) {
        Bytes frame = TermZera::frame(TermZera::kOutput, line);
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    first.send(flood);
    second.send(flood);
    // Both tiles' readers take in the whole flood before the main loop turns, so that neither tile
    // is fed alone while the other's reader is still on its way.
    ASSERT_TRUE(test::eventually([&] { return first.unread() == 0 && second.unread() == 0; }, 10,
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
    ASSERT_TRUE(until([&] { return a->pendingOutput() > 2 * TermTile::kFeedSlice && b->pendingOutput() > 2 * TermTile::kFeedSlice; }));
    // A job that posts itself again runs once in every turn's batch of posted jobs.
    std::vector<size_t> waiting;
    std::function<void()> probe = [&] {
        waiting.push_back(a->pendingOutput() + b->pendingOutput());
        if (a->pendingOutput() + b->pendingOutput() > 0) loop.post(probe);
    };
    loop.post(probe);
    ASSERT_TRUE(until([&] { return a->pendingOutput() + b->pendingOutput() == 0; }));
    ASSERT_GT(waiting.size(), 4u);
    for (size_t i = 1; i < waiting.size(); ++i)
        EXPECT_LE(waiting[i - 1] - std::min(waiting[i - 1], waiting[i]), TermTile::kFeedSlice) << "turn " << i;
    EXPECT_NE(a->screenText().find("line of dim output"), std::string::npos);
    EXPECT_NE(b->screenText().find("line of dim output"), std::string::npos);
}

TEST_F(TermTileTest, ScreenTextAndPromptRuns) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    tile->term->setFrameSize(CGSize(tile->term->frame().width(), 24 * tile->term->cellSize().height));
    ASSERT_EQ(tile->term->rows(), 24);
    EXPECT_EQ(tile->screenText(), std::string(23, '\n')) << "an empty 24-row screen";
    holder.send(TermZera::frame(TermZera::kOutput,
                                std::string_view("\u276F old\r\n  \u276F not a prompt\r\n\u276F \x1b[2mtry this\x1b[0m  \r\n")));
    ASSERT_TRUE(until([&] { return tile->screenText().find("try") != std::string::npos; }));
    json runs = tile->promptRuns();
    ASSERT_EQ(runs.size(), 2u) << runs.dump();
    EXPECT_EQ(runs[0]["text"], "\u276F ");
    EXPECT_EQ(runs[0]["dim"], false);
    EXPECT_EQ(runs[1]["text"].get<std::string>().rfind("try this", 0), 0u);
    EXPECT_EQ(runs[1]["dim"], true);
    EXPECT_EQ(runs[1]["style"], "dim=true fg=default");
}

TEST_F(TermTileTest, LettingGoClosesTheConnection) {
    FakeHolder holder(sockPath());
    int gone = 0;
    {
        auto tile = TermTile::make(id, "API");
        tile->onGone = [&](TermTile&) { ++gone; };
        ASSERT_TRUE(tile->attach());
        holder.accept();
    }
    // The holder sees the viewer go; the gone tile calls nobody.
    ASSERT_TRUE(eventually([&] { return holder.reader.joinable(); }));
    holder.reader.join();
    loop.runOnce(0.05);
    EXPECT_EQ(gone, 0);
}

TEST_F(TermTileTest, AKillSentJustBeforeTheTileGoesStillReachesTheHolder) {
    // Ending a session sends the kill and lets go of the tile at once: the frame must not be lost to
    // the closing connection (a lost kill leaves the session running). Several rounds, since the
    // write and the close race.
    for (int round = 0; round < 20; ++round) {
        FakeHolder holder(sockPath());
        {
            auto tile = TermTile::make(id, "API");
            ASSERT_TRUE(tile->attach());
            holder.accept();
            tile->kill();
        }
        ASSERT_TRUE(eventually([&] { return holder.reader.joinable(); }));
        holder.reader.join();
        // Unsized, the tile sends its size first: a holder waiting for it would drop the kill.
        ASSERT_FALSE(holder.ops().empty()) << "round " << round;
        EXPECT_EQ(holder.ops().back(), (json{{"op", "kill"}})) << "round " << round;
        FileSystem::remove(sockPath());
    }
}

TEST_F(TermTileTest, GaugesReadTheAgentFilesOfTheSessionsProcess) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    TermTile::processListing = [] { return std::vector<ProcessTree::Node>{{4242, 1, 1572864}, {4243, 4242, 0}}; };
    struct Reset {
        ~Reset() { TermTile::processListing = nullptr; }
    } reset;

    // No status yet, so no pid: the tick does nothing.
    tile->refreshGauges();
    EXPECT_TRUE(tile->frameView->history().empty());
    EXPECT_EQ(tile->frameView->ram(), "RAM \u2014");

    holder.send(TermZera::json(json{{"state", "running"}, {"pid", 4242}, {"cwd", "/w/p"}, {"command", {"/bin/zsh", "-l"}}}));
    ASSERT_TRUE(until([&] { return tile->record().contains("pid"); }));
    EXPECT_EQ(tile->frameView->state(), "running");
    EXPECT_EQ(tile->frameView->command(), "/bin/zsh -l");
    const std::string claude = home.path() + "/.claude";
    ASSERT_TRUE(Paths::makeDirectories(claude + "/sessions") && Paths::makeDirectories(claude + "/projects/-w-p"));
    ASSERT_TRUE(writeFileAtomically(claude + "/sessions/4242.json", R"({"pid":4242,"sessionId":"s1","status":"busy"})"));
    const std::string transcript = claude + "/projects/-w-p/s1.jsonl";
    ASSERT_TRUE(writeFileAtomically(
        transcript, "{\"message\":{\"usage\":{\"input_tokens\":40000,\"cache_read_input_tokens\":5000}}}\n"));

    tile->refreshGauges();
    EXPECT_EQ(tile->frameView->state(), "working") << "the agent's busy refines the holder's word";
    EXPECT_EQ(tile->frameView->history(), (std::vector<std::string>{"working"}));
    EXPECT_EQ(tile->frameView->ram(), "RAM 1 MB");
    EXPECT_EQ(tile->frameView->ctx(), "CTX 45K?");
    EXPECT_DOUBLE_EQ(tile->frameView->ctxFraction().value_or(-1), 45000.0 / 200000.0);
    EXPECT_EQ(tile->transcriptReads(), 1);
    tile->refreshGauges();
    EXPECT_EQ(tile->transcriptReads(), 1) << "an unchanged transcript is not read again";
    EXPECT_EQ(tile->frameView->ctx(), "CTX 45K?");

    std::ofstream(transcript, std::ios::app)
        << "{\"message\":{\"model\":\"opus[1m]\",\"usage\":{\"input_tokens\":1240000}}}\n";
    tile->refreshGauges();
    EXPECT_EQ(tile->transcriptReads(), 2);
    EXPECT_EQ(tile->frameView->ctx(), "CTX 1.2M");
    EXPECT_DOUBLE_EQ(tile->frameView->ctxFraction().value_or(-1), 1.0);

    // Off the desk only the session file is read: nothing is painted or recorded.
    tile->setOnDesk(false);
    EXPECT_TRUE(tile->card->isHidden());
    ASSERT_TRUE(writeFileAtomically(claude + "/sessions/4242.json", R"({"pid":4242,"sessionId":"s1","status":"waiting"})"));
    std::ofstream(transcript, std::ios::app) << "\n";
    tile->refreshGauges();
    EXPECT_EQ(tile->claude().value("status", ""), "waiting");
    EXPECT_EQ(tile->frameView->history().size(), 3u) << "one cell per tick on the desk, none off it";
    EXPECT_EQ(tile->transcriptReads(), 2);
    // Back on the desk the gauges are refreshed at once.
    tile->setOnDesk(true);
    EXPECT_EQ(tile->frameView->state(), "waiting");
    EXPECT_EQ(tile->frameView->history().size(), 4u);

    // A FIFO where the session file belongs never holds the main thread up.
    ASSERT_TRUE(FileSystem::remove(claude + "/sessions/4242.json"));
    ASSERT_EQ(::mkfifo((claude + "/sessions/4242.json").c_str(), 0600), 0);
    tile->refreshGauges();
    EXPECT_TRUE(tile->claude().empty());
    EXPECT_EQ(tile->frameView->state(), "running");
}

// A tick opens no session file while the folder stands as it did when the file was missing from it;
// whatever changes the folder's names (a file written in, the folder put back anew) is read at the
// next tick.
TEST_F(TermTileTest, ASessionFileIsReadAtTheTickAfterItsFolderChanged) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    TermTile::processListing = [] { return std::vector<ProcessTree::Node>{{4242, 1, 0}}; };
    struct Reset {
        ~Reset() { TermTile::processListing = nullptr; }
    } reset;
    holder.send(TermZera::json(json{{"state", "running"}, {"pid", 4242}, {"cwd", "/w/p"}}));
    ASSERT_TRUE(until([&] { return tile->record().contains("pid"); }));

    const std::string sessions = home.path() + "/.claude/sessions";
    // Dates the folder back, as a folder nobody wrote in for a while.
    const auto age = [&](time_t seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        return ::utimensat(AT_FDCWD, sessions.c_str(), times, 0) == 0;
    };
    const std::string record = R"({"pid":4242,"sessionId":"s1","status":"busy"})";
    struct Step {
        const char* what;
        std::function<bool()> change;
        const char* status;  // what the tick after the change reads; "" for no file
    };
    const std::vector<Step> steps = {
        {"no folder", [&] { return true; }, ""},
        {"an old folder without the file", [&] { return Paths::makeDirectories(sessions) && age(60); }, ""},
        {"the same, looked at again", [&] { return true; }, ""},
        {"the file written in", [&] { return bool(writeFileAtomically(sessions + "/4242.json", record)); }, "busy"},
        {"the file gone again, the folder aged",
         [&] { return FileSystem::remove(sessions + "/4242.json") && age(70); }, ""},
        {"the folder put back anew with the file and aged",
         [&] {
             return std::filesystem::remove_all(sessions) > 0 && Paths::makeDirectories(sessions) &&
                    writeFileAtomically(sessions + "/4242.json", record) && age(80);
         },
         "busy"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(step.change()) << step.what;
        tile->refreshGauges();
        EXPECT_EQ(tile->claude().value("status", ""), step.status) << step.what;
    }
}

// Every attached tile's gauges tick on one timer, and each shows the memory of its own session's
// tree as the machine's table has it: a grandchild's memory counts, another session's does not.
TEST_F(TermTileTest, OneGaugeTimerShowsEachSessionsOwnTree) {
    struct Child {
        pid_t pid = 0;
        explicit Child(std::vector<std::string> argv) {
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            // Its own process group, so that it ends with everything it started.
            posix_spawnattr_t attributes;
            ::posix_spawnattr_init(&attributes);
            ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            ::posix_spawnattr_setpgroup(&attributes, 0);
            EXPECT_EQ(posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ), 0);
            ::posix_spawnattr_destroy(&attributes);
        }
        ~Child() {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    };
    // A session whose shell started a program holding 48 MB, and one of a bare sleep.
    Child big({"/bin/sh", "-c", "python3 -c 'import time; x = b\"v\" * (48 << 20); time.sleep(60)' & wait"});
    Child small({"sleep", "60"});
    const std::string otherId = "00c0ffef";
    FakeHolder holderA(sockPath()), holderB(LaneLink::sessionsFolder() + "/" + otherId + ".sock");
    const size_t timers = loop.timerCount();
    auto a = TermTile::make(id, "BIG");
    auto b = TermTile::make(otherId, "SMALL");
    ASSERT_TRUE(a->attach() && b->attach());
    holderA.accept();
    holderB.accept();
    holderA.send(TermZera::json(json{{"state", "running"}, {"pid", big.pid}}));
    holderB.send(TermZera::json(json{{"state", "running"}, {"pid", small.pid}}));
    ASSERT_TRUE(until([&] { return a->sessionPid() && b->sessionPid(); }));
    loop.advance(2.6);  // past the tiles' deferred size pushes
    EXPECT_EQ(loop.timerCount(), timers + 1) << "one gauge timer for both tiles";

    auto megabytes = [](const std::string& ram) { return std::atoi(ram.c_str() + 4); };
    ASSERT_TRUE(eventually([&] {
        loop.advance(TermTile::gaugeInterval);
        return megabytes(a->frameView->ram()) >= 48;
    }, 20)) << a->frameView->ram();
    EXPECT_LT(megabytes(b->frameView->ram()), 16) << b->frameView->ram();
    EXPECT_NE(b->frameView->ram(), "RAM \u2014") << "the small tile ticked with the big one";

    a->close();
    EXPECT_TRUE(b->gaugesRunning());
    EXPECT_EQ(loop.timerCount(), timers + 1);
    b->close();
    EXPECT_EQ(loop.timerCount(), timers) << "the timer goes with the last tile";
}

TEST_F(TermTileTest, EndsWithWindowRethemesAndFonts) {
    struct Case {
        json command;
        bool ends;
    };
    const std::vector<Case> cases{{json::array({"/usr/local/bin/claude", "--resume", "x"}), false},
                                  {json::array(), false},
                                  {json(nullptr), false},
                                  {json::array({"/bin/zsh", "-l"}), true},
                                  {json::array({"/bin/zsh", 3}), false},
                                  {json::array({nullptr, "/bin/zsh"}), false},
                                  {json("/bin/zsh -l"), false},
                                  {json::array({"claude-like", "x"}), true}};
    for (const auto& c : cases) {
        FakeHolder holder(sockPath());
        auto tile = TermTile::make(id, "API");
        ASSERT_TRUE(tile->attach());
        holder.accept();
        json status{{"state", "running"}};
        if (!c.command.is_null()) status["command"] = c.command;
        holder.send(TermZera::json(status));
        ASSERT_TRUE(until([&] { return tile->record().contains("state"); }));
        EXPECT_EQ(tile->endsWithWindow(), c.ends) << c.command.dump();
        tile->close();
        holder.hangUp();
        ::unlink(sockPath().c_str());
    }

    auto tile = TermTile::make(id, "API");
    Theme::setPalette(Palette::amber());
    EXPECT_EQ(tile->term->nativeBackgroundColor(), toColor(Palette::amber().ground));
    EXPECT_EQ(tile->term->nativeForegroundColor(), toColor(Palette::amber().text));
    EXPECT_EQ(tile->term->caretColor(), toColor(Palette::amber().primary));
    EXPECT_EQ(*tile->card->layer()->backgroundColor, toColor(Palette::amber().ground));

    VornConfig config;
    config.termFontSize = 15;
    EXPECT_TRUE(TermTile::font(config).isMonospaced()) << "without Meslo, the system's monospaced face";
    EXPECT_EQ(TermTile::font(config).pointSize(), 15);
    config.termFont = "DejaVu Sans Mono";
    EXPECT_EQ(TermTile::font(config).familyName(), "DejaVu Sans Mono");
    config.termFont = "No Such Font 42";
    EXPECT_EQ(TermTile::font(config).pointSize(), 15);
    config.termFont = "Another Missing Font";
    TermTile::font(config);
    int warnings = 0;
    for (size_t at = 0; (at = logText().find("isn't installed", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, 1) << "one warning per run";
}

TEST(TermTile, TreeMemoryCountsEveryDescendantOnce) {
    using ProcessTree::Node;
    const std::vector<Node> table{{1, 0, 100}, {10, 1, 1000}, {11, 10, 200}, {12, 11, 30}, {13, 1, 5}, {14, 14, 7}};
    EXPECT_EQ(ProcessTree::residentBytes(table, 10), 1230u);
    EXPECT_EQ(ProcessTree::residentBytes(table, 99), 0u);
    EXPECT_EQ(ProcessTree::residentBytes(table, 14), 7u) << "a process that is its own parent ends the walk";
    EXPECT_GT(TermTile::treeRSS(::getpid()), 0u);
}

}  // namespace
}  // namespace vorn::test
