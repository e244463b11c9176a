// vorn-security, the keychain tool's stand-in: generic passwords added, found (with and without the
// password), replaced, deleted, a locked store, the store's permissions, the prompt without echo when
// -w has no value, and the claude command line's credential answered as before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct Answer {
    int code;
    std::string out;
};

struct KeychainStandIn : ::testing::Test {
    test::TempDir home{"vorn-keychain"};

    Answer run(const std::vector<std::string>& args, const std::string& input = "") {
        ProcessSpec spec;
        spec.argv = {std::string(VORN_BIN_DIR) + "/vorn-security"};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.extraEnvironment["HOME"] = home.path();
        spec.standardInput = input;
        spec.timeoutSeconds = 10;
        ProcessResult r = ChildProcess::runSync(spec);
        return {r.exitCode, r.standardOutput};
    }
    mode_t mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

TEST_F(KeychainStandIn, GenericPasswordsFoundReplacedDeletedAndLocked) {
    const std::string item = "CLOUDFLARE_API_TOKEN";
    struct Step {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string out;
    };
    const Step steps[] = {
        {"nothing stored", {"find-generic-password", "-s", item, "-w"}, "", 44, ""},
        {"add", {"add-generic-password", "-s", item, "-a", "me", "-w", "tok-1"}, "", 0, ""},
        {"found with the password", {"find-generic-password", "-s", item, "-w"}, "", 0, "tok-1\n"},
        {"replace, asked for without a value", {"add-generic-password", "-s", item, "-a", "me", "-w"}, "tok-2\n", 0, ""},
        {"the new password", {"find-generic-password", "-s", item, "-w"}, "", 0, "tok-2\n"},
        {"another item is missing", {"find-generic-password", "-s", "OTHER", "-w"}, "", 44, ""},
        {"lock", {"lock-keychain"}, "", 0, ""},
        {"locked", {"find-generic-password", "-s", item, "-w"}, "", 36, ""},
        {"locked: no presence either", {"find-generic-password", "-s", item}, "", 36, ""},
        {"locked: no add", {"add-generic-password", "-s", item, "-a", "me", "-w", "x"}, "", 36, ""},
        {"unlock", {"unlock-keychain"}, "", 0, ""},
        {"delete", {"delete-generic-password", "-s", item}, "", 0, ""},
        {"deleted", {"find-generic-password", "-s", item}, "", 44, ""},
        {"delete again", {"delete-generic-password", "-s", item}, "", 44, ""},
        {"wrong use", {"find-generic-password"}, "", 1, ""},
    };
    for (const auto& s : steps) {
        Answer a = run(s.args, s.input);
        EXPECT_EQ(a.code, s.code) << s.what;
        if (!s.out.empty()) {
            EXPECT_EQ(a.out, s.out) << s.what;
        }
        if (s.code != 0) {
            EXPECT_EQ(a.out, "") << s.what << ": nothing printed";
        }
    }
    const std::string store = home / "Library/Keychains/vorn-login.json";
    EXPECT_EQ(mode(store), 0600u);
    EXPECT_EQ(mode(home / "Library/Keychains"), 0700u);
    EXPECT_EQ(readWholeFile(store).value_or("").find("tok-2"), std::string::npos) << "deleted from the store";

    // The claude command line's credential is answered from its own file, as before.
    (void)::mkdir((home / ".claude").c_str(), 0700);
    std::ofstream(home / ".claude/.credentials.json") << "{\"claudeAiOauth\":{}}\n";
    EXPECT_EQ(run({"find-generic-password", "-s", "Claude Code-credentials", "-w"}).out, "{\"claudeAiOauth\":{}}\n");
}

}  // namespace
}  // namespace vorn
