// The terminal tile's session half against a holder played by the test on a real unix socket: what
// it sends (kill, keys, hail with its Return, size pushes, replies to the program), what it makes
// of the holder's frames (output into the screen, status objects, the exit told once, frames split
// across reads), its prompt runs, and the end of the connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermTile.h"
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
        peer = ::accept(listener, nullptr, nullptr);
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
};

TEST_F(TermTileTest, NoHolderNoAttachAndNothingSent) {
    auto tile = TermTile::make(id, "API");
    EXPECT_FALSE(tile->attach());
    EXPECT_FALSE(tile->attached());
    tile->kill();
    tile->setSize(30, 100);
    EXPECT_FALSE(tile->sentSize());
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
    tile->kill();
    ASSERT_TRUE(until([&] { return holder.frames().size() >= 3; }));
    EXPECT_EQ(holder.inputs(), (std::vector<std::string>{"\x1b[A", "ls"}));
    EXPECT_EQ(holder.ops(), (std::vector<json>{json{{"op", "kill"}}}));
    loop.advance(0.25);
    ASSERT_TRUE(until([&] { return holder.inputs().size() == 3; }));
    EXPECT_EQ(holder.inputs().back(), "\r");
    // Nothing changed its size: the holder hears it 2.5 s after attaching.
    EXPECT_FALSE(tile->sentSize());
    loop.advance(2.3);
    ASSERT_TRUE(until([&] { return holder.ops().size() == 2; }));
    EXPECT_EQ(holder.ops().back(), (json{{"cols", 80}, {"op", "resize"}, {"rows", 24}}));
    tile->setSize(40, 120);
    ASSERT_TRUE(until([&] { return holder.ops().size() == 3; }));
    EXPECT_EQ(holder.ops().back(), (json{{"cols", 120}, {"op", "resize"}, {"rows", 40}}));
    // The window's layout sizes the terminal.
    tile->window->setContentSize(CGSize(1000, 700));
    ASSERT_TRUE(until([&] { return holder.ops().size() == 4; }));
    EXPECT_EQ(holder.ops().back(), (json{{"cols", 135}, {"op", "resize"}, {"rows", 44}}));
}

TEST_F(TermTileTest, AnEarlySizeChangeMakesTheDeferredPushQuiet) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
    tile->setSize(30, 90);
    loop.advance(3.0);
    ASSERT_TRUE(until([&] { return !holder.ops().empty(); }));
    loop.runOnce(0.05);
    EXPECT_EQ(holder.ops().size(), 1u);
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

TEST_F(TermTileTest, ScreenTextAndPromptRuns) {
    FakeHolder holder(sockPath());
    auto tile = TermTile::make(id, "API");
    ASSERT_TRUE(tile->attach());
    holder.accept();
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
