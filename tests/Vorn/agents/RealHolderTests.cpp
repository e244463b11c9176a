// The application's codec against a real holder: the frames a `quon-hold` terminal session sends are
// read back whole by the application's own decoder, and the ops the application builds are understood.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/Pid.h"
#include "VornCore/agents/LobbyRole.h"
#include "VornCore/agents/TermZera.h"
#include "e2e/RecordedSessionsEnd.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

const std::string kHolder = std::string(VORN_BINARY_DIR) + "/bin/quon-hold";

int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool sendAll(int fd, const Bytes& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

TEST(RealHolder, TerminalSessionFramesReadBackWhole) {
    if (!Paths::exists(kHolder)) GTEST_SKIP() << "no quon-hold built";
    test::TempDir sessions{"vorn-rh"};
    const std::string id = "0c1d2e3f";
    ProcessSpec spec;
    spec.argv = {kHolder, "--id", id, "--cwd", sessions.path(), "--", "/bin/sh", "-c", "printf 'ready\\n'; sleep 20"};
    spec.extraEnvironment = {{"VORN_SESSIONS_DIR", sessions.path()}, {"SHELL", "/bin/sh"}};
    spec.timeoutSeconds = 30;
    std::thread holder([spec] { ChildProcess::runSync(spec); });
    // Also when an assertion ends the test early: the session is ended by its record and the thread
    // joined (a joinable thread going out of scope would abort the whole test program).
    struct Joined {
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{holder};
    test::RecordedSessionsEnd sessionEnd{{sessions.path()}};

    const std::string sock = sessions / (id + ".sock");
    int fd = -1;
    ASSERT_TRUE(test::eventually([&] { return (fd = connectTo(sock)) >= 0; }, 10));
    ASSERT_TRUE(sendAll(fd, TermZera::json(LobbyRoles::hello(LobbyRole::owner, "vorn-test"))));
    ASSERT_TRUE(sendAll(fd, TermZera::json({{"op", "resize"}, {"cols", 80}, {"rows", 24}})));

    TermZera::Decoder decoder;
    bool sawStatus = false;
    std::string output;
    test::eventually(
        [&] { return sawStatus && output.find("ready") != std::string::npos; }, 15, [&] {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) return;
            uint8_t buf[4096];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return;
            for (auto& f : decoder.push(buf, static_cast<size_t>(n))) {
                if (f.type == TermZera::kJson) {
                    auto doc = nlohmann::json::parse(f.payload.begin(), f.payload.end(), nullptr, false);
                    if (doc.is_object() && doc.contains("state")) sawStatus = true;
                } else if (f.type == TermZera::kOutput) {
                    output.append(f.payload.begin(), f.payload.end());
                }
            }
        });
    EXPECT_TRUE(sawStatus);
    EXPECT_NE(output.find("ready"), std::string::npos) << output;
    EXPECT_FALSE(decoder.fault());
    ::close(fd);

    // End the holder (and its session) by the process id in its record.
    auto record = readWholeFile(sessions / (id + ".json"));
    if (record) {
        auto doc = nlohmann::json::parse(*record, nullptr, false);
        if (doc.is_object() && doc.contains("holder_pid") && doc["holder_pid"].is_number_integer())
            Pid::signal(doc["holder_pid"].get<int64_t>(), SIGTERM);
        if (doc.is_object() && doc.contains("pid") && doc["pid"].is_number_integer())
            Pid::signal(doc["pid"].get<int64_t>(), SIGKILL);
    }
    holder.join();
}

}  // namespace
}  // namespace vorn
