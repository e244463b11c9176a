// The service-panel and diagnostics verbs through the helper against a running vorn: the doctor's
// 26 keys, `minimums`, `find`, and the fleet-comms panel opened on an enrolled machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// Starts vorn on a throwaway home and questions it through the helper program, checking exit codes
// and JSON output against what the running process logs. The home is filled and HOME set before
// the start, because vorn and the later helper runs inherit the environment as it is when they are
// spawned. No verb is sent until the log says that the control socket is listening.
TEST(ServiceVerbsEndToEnd, DoctorMinimumsFindAndTollo) {
    test::TempDir home{"vorn-svc"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/.tollo"));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.tollo/satellite.json", "{}"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    auto log = [&] { return vorn.log(); };
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at") != std::string::npos; })) << log();

    auto doctor = test::runVornHelper({"doctor"});
    EXPECT_EQ(doctor.code, 0) << doctor.err;
    // With exceptions off, unreadable output parses to a discarded value, which the next check
    // reports along with the raw text.
    json report = json::parse(doctor.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << doctor.out;
    EXPECT_EQ(report.size(), 26u) << doctor.out;
    EXPECT_EQ(report["socket"], home.path() + "/Library/Application Support/Vorn/vorn.sock");
    EXPECT_TRUE(report["soft_volume"].is_object());
    // Asked again, the doctor's readers say what they found no second time.
    EXPECT_EQ(test::runVornHelper({"doctor"}).code, 0);
    for (const std::string line : {"smc: no fan inputs", "thermals: "}) {
        // One copy serves both searches, since vorn may still be logging between two reads. First
        // and last match coincide when the text occurs once; both are npos when it never occurs,
        // so that passes too.
        const std::string said = log();
        EXPECT_EQ(said.find(line), said.rfind(line)) << line << " in " << said;
    }

    auto minimums = test::runVornHelper({"minimums"});
    EXPECT_EQ(minimums.code, 0) << minimums.err;
    EXPECT_TRUE(json::parse(minimums.out, nullptr, false)["minimums"].is_array()) << minimums.out;
    auto find = test::runVornHelper({"find", "--go", "no such window anywhere"});
    EXPECT_EQ(find.code, 1);

    auto tollo = test::runVornHelper({"tollo", "open"});
    EXPECT_EQ(tollo.code, 0) << tollo.out << tollo.err;
    EXPECT_EQ(json::parse(tollo.out, nullptr, false)["open"], true) << tollo.out;
    ASSERT_TRUE(test::eventually([&] { return log().find("tollo: poll failed") != std::string::npos; })) << log();
    auto windows = test::runVornHelper({"windows"});
    EXPECT_NE(windows.out.find("VORN\u00b7TOLLO"), std::string::npos) << windows.out;
    auto cloudflare = test::runVornHelper({"cloudflare", "open"});
    EXPECT_EQ(cloudflare.code, 4) << "no token on this machine";

    // A vorn that had to be killed would give 128 + 9 = 137 here.
    EXPECT_EQ(vorn.stop(), 0);
}

}  // namespace
}  // namespace vorn
