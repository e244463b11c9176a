// Viewer ops against a holder run turn by turn in this process: roles, refusals, resize ownership,
// input, and the agent ops reaching a lane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "e2e/HolderClient.h"
#include "quon-zire/holder/Holder.h"
#include "quon-zire/holder/SessionRecord.h"
#include "quon-zire/holder/SessionSocket.h"
#include "quon-zire/holder/ViewerSlots.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

using nlohmann::json;
using vorn::test::HolderClient;

// A lane that records what reaches it and answers as told.
class FakeLane : public HolderLane {
public:
    // Ops in the order they arrived, refused ones included; the tests look at the last entry or
    // compare the count.
    std::vector<std::string> calls;
    std::optional<std::string> refusal;  // every op is refused with this text when set
    // The line at index i carries seq i + 1, so a since value is also the index of the first line
    // to give.
    std::vector<std::string> kept = {R"({"seq":1})", R"({"seq":2})", R"({"seq":3})"};
    int output_read = -1;

    std::string kind_word() const override { return "grok"; }
    std::vector<std::string> vendor_args() const override { return {}; }
    Result<void, std::string> apply_resume_id(const std::string&) override { return {}; }
    Result<void, std::string> start_at_holder_start() override { return {}; }
    int output_fd() const override { return output_read; }
    // One read takes at most 256 bytes and passes them on as a single event line, without
    // splitting at line feeds, so a test has to write one short line per turn. End of file or an
    // error gives a batch in which nothing was read.
    LaneBatch read_output() override {
        char chunk[256];
        ssize_t n = ::read(output_read, chunk, sizeof chunk);
        LaneBatch batch;
        batch.read_any = n > 0;
        if (n > 0) batch.event_lines.emplace_back(chunk, static_cast<std::size_t>(n));
        batch.state_changed = n > 0;
        return batch;
    }
    std::optional<LaneBatch> check_exit() override { return std::nullopt; }
    void stop() override { calls.push_back("stop"); }
    Result<std::vector<std::string>, std::string> say(const std::string& text) override {
        // Recorded before the refusal is looked at, so the list shows that an op got as far as the
        // lane even when the lane turns it down.
        calls.push_back("say " + text);
        if (refusal) return unexpected(*refusal);
        return std::vector<std::string>{R"({"type":"user_message"})"};
    }
    Result<void, std::string> answer(const json& op) override { return note("answer " + op.value("id", "")); }
    Result<void, std::string> set_mode(const std::string& mode) override { return note("set_mode " + mode); }
    Result<void, std::string> set_model(const std::string& model) override { return note("set_model " + model); }
    Result<void, std::string> set_effort(const std::string& effort) override { return note("set_effort " + effort); }
    Result<void, std::string> interrupt() override { return note("interrupt"); }
    KeptLines kept_event_lines(std::uint64_t since, std::size_t) const override {
        // With three lines kept, since 2 gives just seq 3 and since 3 gives nothing. The check
        // also keeps begin() + since inside the vector.
        if (since >= kept.size()) return {};
        return {{kept.begin() + static_cast<std::ptrdiff_t>(since), kept.end()}, kept.size()};
    }
    LaneSummary summary() const override { return {"idle", {"grok"}, 0, std::nullopt}; }
    void add_record_members(json& record) const override { record["agent_state"] = "IDLE"; }

private:
    Result<void, std::string> note(const std::string& call) {
        calls.push_back(call);
        if (refusal) return unexpected(*refusal);
        return {};
    }
};

// The holder has no thread of its own here: it accepts, reads and answers while a test calls
// turn(). A step is therefore send, turn, drain, and a forgotten turn shows up as a missing reply.
// Between turns a test may read and change the holder's state without locking.
class HolderOps : public testing::Test {
protected:
    void SetUp() override {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, terminal_);
        ::fcntl(terminal_[0], F_SETFL, O_NONBLOCK);
        HolderState state;
        state.id = "ab";
        state.crew = "CREW";
        state.paths = *session_paths(dir_.path(), "ab");
        state.listener = *listen_session_socket(state.paths);
        // The holder works on this end, made non-blocking above so that a turn cannot hang on it.
        // The tests use the other end the way a program in the terminal would.
        state.terminal = terminal_[0];
        state.terminal_open = true;
        holder_ = std::make_unique<Holder>(std::move(state));
    }
    // The descriptors are looked up in the holder, so holder_ must still exist. Viewers dropped
    // earlier are no longer in its list and are not closed twice. The roles test also calls this
    // in mid-test, with SetUp right after it.
    void TearDown() override {
        ::close(terminal_[1]);
        for (Viewer& viewer : holder_->state().viewers) ::close(viewer.fd);
        ::close(holder_->state().listener);
        ::close(terminal_[0]);
    }

    // Makes this an agent session with the fake lane.
    FakeLane& use_lane() {
        auto lane = std::make_unique<FakeLane>();
        // Moving the pointer does not move the lane object, so the reference stays good for as
        // long as the holder keeps this lane.
        FakeLane& ref = *lane;
        holder_->state().lane = std::move(lane);
        holder_->state().terminal_open = false;
        return ref;
    }

    // Connects a viewer, lets the holder accept it, says hello when given, and reads the replay.
    HolderClient connect(const json& hello = nullptr) {
        auto client = HolderClient::connect(holder_->state().paths.socket);
        EXPECT_TRUE(client);
        // This turn accepts the connection; a hello is sent after it and so needs a turn of its
        // own.
        holder_->turn();
        if (!hello.is_null()) {
            client->send_json(hello);
            holder_->turn();
        }
        client->drain();
        // Drops the replay and the answer to the hello, so that a test sees what comes later. A
        // test that wants those frames has to connect directly or send the hello itself.
        client->frames().clear();
        return std::move(*client);
    }
    // Sends, lets the holder serve it, and collects what came back.
    void exchange(HolderClient& client, const std::string& frame) {
        // One send may hold several frames. Frames from before are not cleared, so a caller that
        // counts has to clear them first.
        client.send_raw(frame);
        holder_->turn();
        client.drain();
    }
    std::string log() { return vorn::test::read_text_file(holder_->state().paths.signals_log); }
    std::string read_terminal() {
        char chunk[4096];
        // Does not wait: when nothing has arrived the result is an empty string, which lets a test
        // check that input was held back.
        ssize_t n = ::recv(terminal_[1], chunk, sizeof chunk, MSG_DONTWAIT);
        return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
    }

    vorn::test::TempDir dir_{"qzo"};
    int terminal_[2] = {-1, -1};
    std::unique_ptr<Holder> holder_;
};

std::string j(const json& op) { return vorn::test::frame_bytes('j', op.dump()); }

json refused(const std::string& of, const std::string& reason) {
    return {{"of", of}, {"op", "refused"}, {"reason", reason}};
}

using Size = std::pair<std::int64_t, std::int64_t>;

TEST_F(HolderOps, RolesDecideWhoMayDoWhatAndHowRefusalsLook) {
    const std::string no_lane = "this session has no agent lane";
    struct Case {
        json hello;  // null: the viewer never says hello
        std::string frame;
        json reply;  // null: nothing comes back
        std::string log_line;  // empty: nothing is logged
    };
    // The role is checked before the lane: a driver's answer fails on its role, an answerer's on
    // the missing lane. A connection without hello may say, and its log line shows no role in
    // brackets. A read-only connection gets neither a reply nor a log line for kill or input, yet
    // it may ask for a replay.
    std::vector<Case> cases = {
        {nullptr, j({{"op", "ping"}}), nullptr, ""},
        {nullptr, vorn::test::frame_bytes('j', "not json"), nullptr, ""},
        {nullptr, vorn::test::frame_bytes('x', "other kind"), nullptr, ""},
        {{{"op", "hello"}, {"role", "viewer"}}, vorn::test::frame_bytes('i', "x"),
         {{"needs", "driver"}, {"of", "input"}, {"op", "refused"}, {"reason", "role"}, {"role", "viewer"}},
         "viewer 1 (viewer) op input refused: role viewer needs driver"},
        {{{"op", "hello"}, {"role", "viewer"}}, j({{"op", "focus"}}),
         {{"needs", "driver"}, {"of", "focus"}, {"op", "refused"}, {"reason", "role"}, {"role", "viewer"}},
         "viewer 1 (viewer) op focus refused: role viewer needs driver"},
        {{{"op", "hello"}, {"mode", "read_only"}}, j({{"op", "kill"}}), nullptr, ""},
        {{{"op", "hello"}, {"mode", "read_only"}}, vorn::test::frame_bytes('i', "x"), nullptr, ""},
        {{{"op", "hello"}, {"role", "driver"}, {"actor", "cli"}}, j({{"op", "kill"}}),
         {{"needs", "owner"}, {"of", "kill"}, {"op", "refused"}, {"reason", "role"}, {"role", "driver"}},
         "viewer 1 (cli, driver) op kill refused: role driver needs owner"},
        {{{"op", "hello"}, {"role", "answerer"}}, j({{"op", "answer"}, {"id", "1"}, {"answer", "y"}}),
         refused("answer", no_lane), "viewer 1 (answerer) op answer refused: this session has no agent lane"},
        {{{"op", "hello"}, {"role", "driver"}}, j({{"op", "answer"}, {"id", "1"}, {"answer", "y"}}),
         {{"needs", "answerer"}, {"of", "answer"}, {"op", "refused"}, {"reason", "role"}, {"role", "driver"}},
         "viewer 1 (driver) op answer refused: role driver needs answerer"},
        {{{"op", "hello"}, {"role", "viewer"}}, j({{"op", "replay"}}), refused("replay", no_lane),
         "viewer 1 (viewer) op replay refused: this session has no agent lane"},
        {{{"op", "hello"}, {"mode", "read_only"}}, j({{"op", "replay"}}), refused("replay", no_lane),
         "viewer 1 (viewer) op replay refused: this session has no agent lane"},
        {nullptr, j({{"op", "say"}, {"text", "hi"}}), refused("say", no_lane),
         "viewer 1 op say refused: this session has no agent lane"},
    };
    for (const auto& c : cases) {
        // A new holder for each case starts the numbering over, so the connection is viewer 1 in
        // each expected log line.
        TearDown();
        SetUp();
        HolderClient client = connect(c.hello);
        // Read after connecting, so that lines caused by the hello are not taken for the frame's.
        std::string before = log();
        exchange(client, c.frame);
        auto refusals = client.refusals();
        if (c.reply.is_null()) {
            EXPECT_TRUE(refusals.empty()) << c.frame;
        } else {
            ASSERT_EQ(refusals.size(), 1u) << c.frame;
            EXPECT_EQ(refusals[0], c.reply);
            // The refusal's text is the canonical compact form.
            EXPECT_EQ(client.frames().back().payload, c.reply.dump());
        }
        std::string added = log().substr(before.size());
        // The first 13 characters of a log line come before its text and are left out of the
        // comparison.
        if (c.log_line.empty()) EXPECT_EQ(added, "") << c.frame;
        else EXPECT_EQ(added.substr(13), c.log_line + "\n");
        EXPECT_EQ(read_terminal(), "") << c.frame;
    }
}

TEST_F(HolderOps, HelloDeclaresOnceAndIsShownInTheRecord) {
    HolderClient client = connect();
    exchange(client, j({{"op", "hello"}, {"role", "driver"}, {"actor", std::string(300, 'a')}}));
    auto status = client.last_status();
    ASSERT_TRUE(status.is_object());
    EXPECT_EQ(status["viewer_actors"],
              json::array({{{"actor", std::string(128, 'a')}, {"role", "driver"}, {"viewer", 1}}}));
    EXPECT_EQ(vorn::test::read_json_file(holder_->state().paths.record)["viewer_actors"], status["viewer_actors"]);
    // Asking for owner in a second hello changes nothing: a connection cannot raise its role once
    // it has declared one.
    exchange(client, j({{"op", "hello"}, {"role", "owner"}}));
    EXPECT_EQ(holder_->state().viewers.front().role, ViewerRole::driver);
    EXPECT_NE(log().find(" viewer 1 (" + std::string(128, 'a') + ", driver) second hello ignored\n"), std::string::npos);

    HolderClient legacy = connect();
    HolderClient reader = connect({{"op", "hello"}, {"mode", "read_only"}});
    auto record = status_snapshot(holder_->state());
    // The driver, the connection without hello and the read-only one count as viewers; the two
    // that said hello have an entry in viewer_actors.
    EXPECT_EQ(record["viewers"], 3);
    EXPECT_EQ(record["viewers_read_only"], 1);
    EXPECT_EQ(record["viewer_actors"].size(), 2u);
    EXPECT_NE(log().find(" viewer 3 is read-only\n"), std::string::npos);
}

TEST_F(HolderOps, ResizeBelongsToOneViewerAtATime) {
    HolderState& state = holder_->state();
    HolderClient a = connect();
    HolderClient b = connect({{"op", "hello"}, {"role", "driver"}});
    // 10 by 2 is raised to the smallest size allowed, 20 by 5.
    exchange(a, j({{"op", "resize"}, {"cols", 10}, {"rows", 2}}));
    EXPECT_EQ(state.resize_owner, 1u);
    EXPECT_EQ(Size(state.cols, state.rows), Size(20, 5));
    // Viewer 2 is a driver but does not own the size, so its 100 by 30 is dropped.
    exchange(b, j({{"op", "resize"}, {"cols", 100}, {"rows", 30}}));
    EXPECT_EQ(Size(state.cols, state.rows), Size(20, 5));
    // Members that are not integers below 2^63 keep the current size.
    exchange(a, j({{"op", "resize"}, {"cols", 1.5}, {"rows", 18446744073709551615ull}}));
    EXPECT_EQ(Size(state.cols, state.rows), Size(20, 5));
    // The missing rows keep their 5 while cols goes from 20 to 90.
    exchange(a, j({{"op", "resize"}, {"cols", 90}}));
    EXPECT_EQ(Size(state.cols, state.rows), Size(90, 5));
    // The owner declares itself a viewer: ownership passes on.
    exchange(a, j({{"op", "hello"}, {"role", "viewer"}}));
    EXPECT_EQ(state.resize_owner, 2u);
    EXPECT_NE(log().find(" viewer 2 owns resize\n"), std::string::npos);
    // Focus takes it back only for a viewer allowed to; dropping the owner leaves nobody.
    HolderClient c = connect({{"op", "hello"}, {"role", "owner"}});
    exchange(c, j({{"op", "focus"}}));
    EXPECT_EQ(state.resize_owner, 3u);
    // Assigning an empty client closes viewer 3's connection, which the holder notices at its next
    // turn.
    c = HolderClient();
    holder_->turn();
    // Ownership goes back to viewer 2 and not to viewer 1, which connected earlier but gave up the
    // right by declaring itself a viewer.
    EXPECT_EQ(state.resize_owner, 2u);
    EXPECT_NE(log().find(" viewer 3 gone (closed); 2 left\n"), std::string::npos);
}

TEST_F(HolderOps, InputReachesTheTerminalAndClearsAttention) {
    // Set directly, without a bell. The viewer's refused input must leave it set; the driver's
    // must clear it.
    holder_->state().attention = true;
    HolderClient reader = connect({{"op", "hello"}, {"role", "viewer"}});
    exchange(reader, vorn::test::frame_bytes('i', "no"));
    EXPECT_TRUE(holder_->state().attention);
    HolderClient driver = connect({{"op", "hello"}, {"role", "driver"}});
    exchange(driver, vorn::test::frame_bytes('i', "ls\n") + vorn::test::frame_bytes('i', "pwd\n"));
    EXPECT_FALSE(holder_->state().attention);
    EXPECT_EQ(read_terminal(), "ls\npwd\n");
}

TEST_F(HolderOps, AgentOpsReachTheLane) {
    FakeLane& lane = use_lane();
    // Connects first and so becomes viewer 1; the owner is viewer 2, the number the log check
    // below relies on.
    HolderClient watcher = connect({{"op", "hello"}, {"role", "viewer"}});
    HolderClient driver = connect({{"op", "hello"}, {"role", "owner"}});

    // The owner's arrival may have sent the watcher a status frame. It is thrown away, so that the
    // first frame left comes from the say.
    watcher.drain();
    watcher.frames().clear();
    exchange(driver, j({{"op", "say"}, {"text", "hi"}}));
    watcher.drain();
    EXPECT_EQ(lane.calls.back(), "say hi");
    ASSERT_FALSE(watcher.frames().empty());
    // The event line the lane returned goes out before any status frame, with its text unchanged.
    EXPECT_EQ(watcher.frames().front().kind, 'e');
    EXPECT_EQ(watcher.frames().front().payload, R"({"type":"user_message"})");
    EXPECT_NE(log().find(" viewer 2 (owner) op say\n"), std::string::npos);

    exchange(driver, j({{"op", "set_model"}, {"model", "m1"}}));
    exchange(driver, j({{"op", "set_mode"}, {"mode", "plan"}}));
    exchange(driver, j({{"op", "set_effort"}, {"effort", "high"}}));
    // Read from disk on purpose: an accepted change must be in the record file by the end of the
    // turn that served it.
    auto record = vorn::test::read_json_file(holder_->state().paths.record);
    EXPECT_EQ(record["model"], "m1");
    EXPECT_EQ(record["mode"], "plan");
    EXPECT_EQ(record["effort"], "high");
    EXPECT_EQ(record["lane"], "agent");
    EXPECT_EQ(record["agent_state"], "IDLE");
    EXPECT_EQ(record["cli_answers"], false);

    std::size_t calls = lane.calls.size();
    struct Refused {
        json op;
        std::string reason;
    };
    // The holder stops these itself, before the lane is asked. A missing effort is treated like an
    // unknown one. The last answer fails because the session does not allow answers sent via cli,
    // whatever the sender's role. The local name hides the refused() helper for the rest of this
    // test.
    std::vector<Refused> refused = {
        {{{"op", "set_effort"}, {"effort", "extreme"}}, "effort must be one of low|medium|high|xhigh|max"},
        {{{"op", "set_effort"}}, "effort must be one of low|medium|high|xhigh|max"},
        {{{"op", "say"}, {"text", ""}}, "say needs text"},
        {{{"op", "answer"}, {"id", "r1"}}, "answer needs id and answer"},
        {{{"op", "answer"}, {"id", "r1"}, {"answer", "y"}, {"via", "cli"}},
         "CLI answers are not allowed for this session (created without --allow-cli-answers)"},
    };
    for (const auto& r : refused) {
        driver.frames().clear();
        exchange(driver, j(r.op));
        ASSERT_EQ(driver.refusals().size(), 1u) << r.op;
        EXPECT_EQ(driver.refusals()[0]["reason"], r.reason);
    }
    EXPECT_EQ(lane.calls.size(), calls);  // none of them reached the lane

    // The lane's own text becomes the reason as it stands; a refusal that is not about roles has
    // no role or needs member.
    lane.refusal = "no running turn";
    driver.frames().clear();
    exchange(driver, j({{"op", "interrupt"}}));
    ASSERT_EQ(driver.refusals().size(), 1u);
    EXPECT_EQ(driver.refusals()[0], json({{"of", "interrupt"}, {"op", "refused"}, {"reason", "no running turn"}}));
    // The lane turns m2 down, so the status still shows m1: a setting is kept only when the lane
    // accepts it.
    exchange(driver, j({{"op", "set_model"}, {"model", "m2"}}));
    EXPECT_EQ(status_snapshot(holder_->state())["model"], "m1");  // a refused op changes nothing

    // Both obstacles are lifted here, the session's ban on CLI answers and the lane's refusal, so
    // the op refused above now gets through.
    holder_->state().allow_cli_answers = true;
    lane.refusal.reset();
    exchange(driver, j({{"op", "answer"}, {"id", "r1"}, {"answer", "y"}, {"via", "cli"}}));
    EXPECT_EQ(lane.calls.back(), "answer r1");
}

TEST_F(HolderOps, KeptEventsAreReplayedToNewViewersAndOnRequest) {
    use_lane();
    // The connect() helper would throw away the replay that is checked here, so the client
    // connects directly.
    auto client = HolderClient::connect(holder_->state().paths.socket);
    ASSERT_TRUE(client);
    holder_->turn();
    client->drain();
    ASSERT_EQ(client->frames().size(), 4u);  // no output ring for a lane: the record, then the events
    EXPECT_EQ(client->frames()[0].kind, 'j');
    EXPECT_EQ(client->frames()[3].payload, R"({"seq":3})");
    client->frames().clear();
    exchange(*client, j({{"op", "replay"}, {"since", 2}}));
    ASSERT_EQ(client->frames().size(), 1u);
    EXPECT_EQ(client->frames()[0].payload, R"({"seq":3})");
    client->frames().clear();
    // A negative since is taken as the beginning, so the three lines come again.
    exchange(*client, j({{"op", "replay"}, {"since", -4}}));
    EXPECT_EQ(client->frames().size(), 3u);
}

TEST_F(HolderOps, LaneOutputIsBroadcastAsEventFrames) {
    FakeLane& lane = use_lane();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    lane.output_read = pipe_fds[0];
    HolderClient client = connect();
    // The text is 25 bytes long, well within the lane's read of 256, so it arrives as one event.
    ASSERT_EQ(::write(pipe_fds[1], R"({"type":"assistant_text"})", 25), 25);
    holder_->turn();
    client.drain();
    ASSERT_GE(client.frames().size(), 2u);
    EXPECT_EQ(client.frames()[0].kind, 'e');
    EXPECT_EQ(client.frames()[0].payload, R"({"type":"assistant_text"})");
    EXPECT_EQ(client.frames()[1].kind, 'j');  // the lane's state changed: status follows
    EXPECT_TRUE(holder_->state().last_output_at.has_value());
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// A connection taken without a hello, as an op verb's or an older client's is; it reads what it was
// sent when `reads`.
HolderClient accept_connection(Holder& holder, bool reads) {
    auto client = HolderClient::connect(holder.state().paths.socket);
    EXPECT_TRUE(client);
    holder.turn();
    // Without the drain, what the holder sent stays unread in the socket; that is how the tests
    // make a connection that reads nothing.
    if (reads) client->drain();
    return std::move(*client);
}

// The reference leads into the holder's own list of viewers and is meant for use at once, since a
// later turn may drop the viewer.
Viewer& viewer_number(Holder& holder, std::uint32_t number) {
    Viewer* viewer = holder.find_viewer(number);
    EXPECT_TRUE(viewer) << number;
    return *viewer;
}

// Some output on the terminal, sent to every viewer.
void print_on_terminal(Holder& holder, int terminal_end, const std::string& text) {
    ASSERT_EQ(::write(terminal_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    holder.turn();
}

TEST_F(HolderOps, AQuietViewerIsSentTheTicksStatusOnlyWhenTheSessionChanged) {
    HolderClient plain = connect();
    HolderClient quiet = connect();
    exchange(quiet, j({{"op", "quiet"}}));
    EXPECT_EQ(log().find("refused"), std::string::npos) << "any viewer may ask";
    // The status frames each one is sent at the next rate tick.
    auto tick = [&] {
        plain.frames().clear();
        quiet.frames().clear();
        // Moves the last tick two seconds into the past, so that the next turn finds a tick due
        // and the test need not sleep.
        holder_->state().last_tick -= std::chrono::seconds(2);
        holder_->turn();
        plain.drain();
        quiet.drain();
        auto statuses = [](HolderClient& c) {
            return std::count_if(c.frames().begin(), c.frames().end(), [](const auto& f) { return f.kind == 'j'; });
        };
        return std::pair(statuses(plain), statuses(quiet));
    };
    tick();  // whatever the viewers' connecting changed
    struct Step {
        const char* what;
        std::function<void()> change;
        std::pair<long, long> sent;  // status frames to the plain and the quiet viewer
    };
    // The steps run in this order on one session. The plain viewer gets a status at each tick, the
    // quiet one just after the bell, which sets attention. The last step shows that a changed
    // state is sent once and not repeated at later ticks. Nothing is drained between the bell's
    // own turn and the tick, so the count covers both.
    const Step steps[] = {
        {"a tick that changes only the clock", [] {}, {1, 0}},
        {"another", [] {}, {1, 0}},
        {"a bell on the terminal", [&] { print_on_terminal(*holder_, terminal_[1], "\a"); }, {1, 1}},
        {"quiet again", [] {}, {1, 0}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(tick(), step.sent) << step.what;
    }
    EXPECT_TRUE(holder_->state().attention);
    // A change outside the tick reaches it at once, as before.
    quiet.frames().clear();
    // The hello changes viewer_actors, so a status goes out in the same turn without waiting for a
    // tick.
    exchange(quiet, j({{"op", "hello"}, {"role", "driver"}}));
    EXPECT_EQ(std::count_if(quiet.frames().begin(), quiet.frames().end(), [](const auto& f) { return f.kind == 'j'; }), 1);
}

TEST_F(HolderOps, AConnectionThatNeitherSpeaksNorReadsIsClosedAtItsDeadline) {
    struct Case {
        bool speaks, reads, closed;
    };
    // Doing either is enough to stay: the second client sends a ping, the third takes what it was
    // sent.
    const std::vector<Case> cases = {{false, false, true}, {true, false, false}, {false, true, false}};
    std::vector<HolderClient> clients;
    for (const auto& c : cases) {
        clients.push_back(accept_connection(*holder_, c.reads));
        if (c.speaks) exchange(clients.back(), j({{"op", "ping"}}));
    }
    holder_->turn();
    EXPECT_EQ(log().find("gone"), std::string::npos) << "closed before its deadline";
    // Ages the connections by the whole deadline instead of waiting three seconds.
    for (Viewer& viewer : holder_->state().viewers) viewer.connected_at -= kFirstFrameDeadline;
    // The reading client has to empty its socket before the next turn, in which the holder decides
    // whether anything was read.
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].reads) clients[i].drain();
    holder_->turn();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].closed) {
            EXPECT_TRUE(clients[i].wait_closed(2)) << i;
            // Viewers are numbered from 1 in the order they connected, so client i is viewer i +
            // 1.
            EXPECT_NE(log().find(" viewer " + std::to_string(i + 1) + " gone (sent and read nothing for 3 s); 2 left\n"),
                      std::string::npos);
        } else {
            clients[i].drain();
            EXPECT_FALSE(clients[i].closed()) << i;
        }
    }
}

TEST_F(HolderOps, ConnectionsWithoutHelloMakeRoomForNewOnesSilentFirstThenIdleThenOldest) {
    // The places of connections that never say hello, all taken by readers but one silent one.
    const std::uint32_t silent = 40, idle = 2;
    std::vector<HolderClient> clients;
    // Fills the 64 places; viewer 40 is the one that leaves its replay unread.
    for (std::uint32_t number = 1; number <= kMaxUndeclared; ++number)
        clients.push_back(accept_connection(*holder_, number != silent));
    auto drain_all_but = [&](std::uint32_t skipped) {
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (i + 1 != skipped) clients[i].drain();
    };
    drain_all_but(silent);
    // The 65th connection takes the silent viewer's place, although 39 older ones are connected.
    HolderClient newcomer = accept_connection(*holder_, true);
    EXPECT_NE(log().find(" viewer 40 gone (made room for viewer 65); 64 left\n"), std::string::npos) << log();
    // Viewer 2 stops reading and has not read for longer than the idle limit; everyone else reads.
    print_on_terminal(*holder_, terminal_[1], "more output");
    drain_all_but(idle);
    newcomer.drain();
    // The output just printed gives viewer 2 something unread, and moving this time back makes it
    // look idle for the full limit.
    viewer_number(*holder_, idle).seen_reading = std::chrono::steady_clock::now() - kIdleViewerLimit;
    HolderClient second = accept_connection(*holder_, true);
    EXPECT_NE(log().find(" viewer 2 gone (made room for viewer 66); 64 left\n"), std::string::npos) << log();
    // All read: the oldest goes.
    drain_all_but(idle);
    newcomer.drain();
    HolderClient third = accept_connection(*holder_, true);
    EXPECT_NE(log().find(" viewer 1 gone (made room for viewer 67); 64 left\n"), std::string::npos) << log();
    EXPECT_TRUE(clients[silent - 1].wait_closed(2));
    EXPECT_TRUE(clients[idle - 1].wait_closed(2));
    EXPECT_TRUE(clients[0].wait_closed(2));
}

TEST_F(HolderOps, DeclaredViewersBeyondTheirPlacesAreRefusedUnlessRoomCanBeMade) {
    // A full output ring: the refused newcomer has a large replay waiting before its refusal.
    std::vector<std::uint8_t> screen(1u << 20, 'x');
    holder_->state().ring.write(screen);
    // Watchers in every place; viewer 4 alone is read-only.
    std::vector<HolderClient> watchers;
    for (std::uint32_t number = 1; number <= kMaxViewers; ++number)
        watchers.push_back(connect(number == 4 ? json{{"op", "hello"}, {"mode", "read_only"}}
                                               : json{{"op", "hello"}, {"role", "viewer"}}));
    auto until_closed = [&](HolderClient& client) {
        // The refusal waits behind a replay of about 1 MiB, which can take many turns to send. The
        // bound of 200 makes a connection that is never closed fail the test instead of hanging
        // it.
        for (int turn = 0; turn < 200 && !client.closed(); ++turn) {
            holder_->turn();
            client.drain();
        }
        return client.closed();
    };
    const json too_many = refused("hello", "too many viewers (at most 64)");
    // A client that went out of scope would close its connection and free a place that the next
    // case needs taken.
    std::vector<HolderClient> newcomers;  // connected for the whole test
    {
        SCOPED_TRACE("a watcher finds no place");
        watchers[3].drain();  // the read-only viewer reads: it keeps its place
        // The hello is not given to connect(), which would clear the refusal along with the
        // replay.
        HolderClient late = connect();
        late.send_json({{"op", "hello"}, {"mode", "read_only"}});
        ASSERT_TRUE(until_closed(late));
        ASSERT_EQ(late.refusals(), std::vector<json>{too_many});
        EXPECT_EQ(late.frames().back().payload, too_many.dump());
        EXPECT_NE(log().find(" viewer 65 (viewer) op hello refused: too many viewers (at most 64)\n"), std::string::npos);
        EXPECT_NE(log().find(" viewer 65 gone (refused); 64 left\n"), std::string::npos);
    }
    {
        SCOPED_TRACE("a read-only viewer that reads nothing gives way to a watcher");
        print_on_terminal(*holder_, terminal_[1], "more output");
        viewer_number(*holder_, 4).seen_reading = std::chrono::steady_clock::now() - kIdleViewerLimit;
        // Viewer 3 is made just as idle as viewer 4, so its staying shows that being idle is not
        // enough to lose a place to a watcher.
        viewer_number(*holder_, 3).seen_reading = std::chrono::steady_clock::now() - kIdleViewerLimit;
        newcomers.push_back(connect({{"op", "hello"}, {"mode", "read_only"}}));
        EXPECT_TRUE(newcomers.back().refusals().empty());
        // Viewer 3 is not read-only: only read-only viewers give way to a watcher.
        EXPECT_NE(log().find(" viewer 4 gone (made room for viewer 66); 64 left\n"), std::string::npos) << log();
        EXPECT_TRUE(watchers[3].wait_closed(2));
    }
    {
        SCOPED_TRACE("an owner always finds a place: an idle viewer, else the oldest watcher makes room");
        // An owner may also displace a viewer that is not read-only, so idle viewer 3 goes now,
        // ahead of the older viewers 1 and 2. The newcomer is number 67, as numbers of viewers
        // that left are not used again.
        newcomers.push_back(connect({{"op", "hello"}, {"role", "owner"}}));
        EXPECT_TRUE(newcomers.back().refusals().empty());
        EXPECT_NE(log().find(" viewer 3 gone (made room for viewer 67); 64 left\n"), std::string::npos) << log();
        // Nobody counts as idle any more, so the driver takes the place of the oldest watcher,
        // viewer 1.
        newcomers.push_back(connect({{"op", "hello"}, {"role", "driver"}}));
        EXPECT_NE(log().find(" viewer 1 gone (made room for viewer 68); 64 left\n"), std::string::npos) << log();
    }
}

TEST_F(HolderOps, ADriverIsLetInBeyondTheCapWhenEveryPlaceDrives) {
    std::vector<HolderClient> drivers;
    // With 64 drivers connected there is no watcher to displace, so the owner comes in as a 65th
    // viewer and nobody is closed.
    for (std::size_t i = 0; i < kMaxViewers; ++i) drivers.push_back(connect({{"op", "hello"}, {"role", "driver"}}));
    HolderClient owner = connect({{"op", "hello"}, {"role", "owner"}});
    EXPECT_TRUE(owner.refusals().empty());
    EXPECT_NE(log().find(" viewer 65 (owner) let in beyond 64 viewers\n"), std::string::npos) << log();
    EXPECT_EQ(log().find(" gone ("), std::string::npos);
    HolderClient watcher = connect();
    // Sent by hand, since connect() would clear the refusal. A watcher gets no place beyond the
    // cap, unlike the owner before it.
    watcher.send_json({{"op", "hello"}, {"role", "viewer"}});
    holder_->turn();
    watcher.drain();
    EXPECT_EQ(watcher.refusals().size(), 1u);
}

}  // namespace
}  // namespace quon
