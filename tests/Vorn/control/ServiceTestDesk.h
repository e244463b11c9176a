/*
 * Lets a test drive the service panels through control commands and decide itself when each
 * service answers. `startManager` puts the three doubles into the manager's parts and opens the
 * control socket; `run` then dispatches a command in-process to that socket's control, with no
 * client connection. What a panel asks of a client waits in a queue, and the answer calls complete
 * the oldest request first. The doubles are shared with the manager, so a field the test changes
 * is what the manager reads next. `run` and `onDesk` need `startManager` to have been called.
 */
#pragma once
// A window manager on a simulated desk with recording service clients: the Cloudflare and
// fleet-comms clients hold their completions until the test answers them, and the AI usage service
// holds a snapshot the test sets.
#include <deque>
#include <optional>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflarePanel.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/control/DoctorProbes.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/tollo/TolloClient.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct RecordingCloudflare : CloudflareClient {
    bool token = true;
    bool secretService = true;
    // One completion for each fetch, oldest first. `answer` takes the front without checking, so a
    // fetch must be waiting.
    std::deque<Done> pending;
    int fetches = 0;
    // While set, a presence check stays under way until `answerPresence` (as one off the main thread).
    bool holdPresence = false;
    std::deque<std::function<void(bool)>> presence;
    bool tokenPresent() override { return token; }
    bool noSecretService() override { return !secretService; }
    // Unless held, `done` runs before this call returns, so the caller must cope with an answer
    // that arrives synchronously.
    void tokenPresentThen(std::function<void(bool)> done) override {
        if (holdPresence) presence.push_back(std::move(done));
        else done(token);
    }
    // Passes on `token` as it is now, not as it was when the check was asked for. The entry leaves
    // the queue before the call, so a callback that asks again adds a new entry without disturbing
    // this one.
    void answerPresence() {
        auto done = std::move(presence.front());
        presence.pop_front();
        done(token);
    }
    void fetch(Done done) override {
        ++fetches;
        pending.push_back(std::move(done));
    }
    void answer(Cloudflare::Snapshot snapshot) {
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(snapshot));
    }
};

struct RecordingTollo : TolloClient {
    struct Poll {
        std::optional<std::string> channel;
        std::optional<int> recent;
        Done done;
    };
    std::deque<Poll> polls;
    // `shows` and `showDone` run in parallel: entry i of one belongs to entry i of the other.
    // `answer` completes polls only, so a test calls the `showDone` entries itself.
    std::deque<std::pair<std::string, long long>> shows;
    std::deque<ShowDone> showDone;
    void fetch(std::optional<std::string> channel, std::optional<int> recent, Done done) override {
        polls.push_back({std::move(channel), recent, std::move(done)});
    }
    void show(const std::string& channel, long long seq, ShowDone done) override {
        shows.emplace_back(channel, seq);
        showDone.push_back(std::move(done));
    }
    void answer(Outcome outcome) {
        auto poll = std::move(polls.front());
        polls.pop_front();
        poll.done(std::move(outcome));
    }
};

struct FixedUsage : AIUsageService {
    AIUsage::Snapshot held;
    int refreshes = 0;
    // Returns a reference to `held`, so a status the test sets shows at the next read. `refresh`
    // only counts and leaves the snapshot alone.
    const AIUsage::Snapshot& snapshot() const override { return held; }
    void refresh() override { ++refreshes; }
};

struct ServiceDesk : ManagerDesk {
    std::shared_ptr<ControlSocket> controlSocket;
    std::shared_ptr<RecordingCloudflare> cloudflare = std::make_shared<RecordingCloudflare>();
    std::shared_ptr<RecordingTollo> tollo = std::make_shared<RecordingTollo>();
    std::shared_ptr<FixedUsage> usage = std::make_shared<FixedUsage>();

    void startManager() {
        startDesk(0.5, [this](WindowManager& manager) {
            deskServiceParts(manager).cloudflarePanel->client = cloudflare;
            deskServiceParts(manager).tolloPanel->client = tollo;
            deskServiceParts(manager).deskUsage->service = usage;
            controlSocket = ControlSocket::start(wm, wm->userActions, home / "c.sock", home / "layout.json");
        });
    }
    // An empty JSON object is enough to count as enrolled. A failed ASSERT here ends only this
    // helper, not the test that called it.
    void enrol() {
        ASSERT_TRUE(Paths::makeDirectories(home / ".tollo"));
        ASSERT_TRUE(writeFileAtomically(home / ".tollo/satellite.json", "{}"));
    }
    // Returns what the command said at once. An answer that comes later reaches only a
    // `DeferredReply::Scope` that the caller has open.
    CommandResult run(const std::string& cmd, const std::vector<std::string>& words = {}) {
        return CommandTable::dispatch(cmd, words, *controlSocket->control);
    }
    bool onDesk(const std::string& name) const {
        for (const auto& [id, record] : wm->windows)
            if (record.appName == name) return true;
        return false;
    }
    // The smallest useful snapshot: one known channel and the time it was taken.
    static Tollo::Snapshot radar(double asOf, const std::string& channel = "ops") {
        Tollo::Snapshot s;
        s.asOf = asOf;
        Tollo::Channel c;
        c.name = channel;
        c.known = true;
        s.channels = {c};
        return s;
    }
};

}  // namespace vorn::test
