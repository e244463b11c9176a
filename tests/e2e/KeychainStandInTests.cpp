// vorn-security, the keychain tool's stand-in: generic passwords added, found (with and without the
// password), replaced, deleted and locked in a real Secret Service (gnome-keyring on a private session
// bus), nothing of them in the clear under the home; items of the old plain file moved into the
// service and the file removed; no Secret Service: a plain refusal, at once, and nothing written; the
// plain file when the user names it, with the store's permissions and the prompt without echo; and
// the claude command line's credential answered as before.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct Answer {
    int code;
    std::string out;
    std::string err;
};

// One run of the tool and what it must answer. An empty `out` with code 0 leaves standard output
// unchecked, while any other code requires it to be empty.
struct Step {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string out;
};

struct KeychainStandIn : ::testing::Test {
    test::TempDir home{"vorn-keychain"};
    std::map<std::string, std::string> env;

    // Runs the real tool once and waits for it to end. State passes from one call to the next only
    // through the home directory and the services named in `env`.
    Answer run(const std::vector<std::string>& args, const std::string& input = "") {
        ProcessSpec spec;
        spec.argv = {std::string(VORN_BIN_DIR) + "/vorn-security"};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.extraEnvironment = env;
        // Set after `env` is copied, so the temporary home wins over any HOME in it and the tool
        // does not use the real one.
        spec.extraEnvironment["HOME"] = home.path();
        spec.standardInput = input;
        // Bounds a tool that hangs. The limit grows with the time scale, as do the time checks in
        // the tests.
        spec.timeoutSeconds = 20 * test::timeScale();
        ProcessResult r = ChildProcess::runSync(spec);
        return {r.exitCode, r.standardOutput, r.standardError};
    }
    // The rows run in order against the same store, so each builds on what the earlier ones left.
    // A failed row is reported and the rest still run.
    void runSteps(const std::vector<Step>& steps) {
        for (const auto& s : steps) {
            Answer a = run(s.args, s.input);
            EXPECT_EQ(a.code, s.code) << s.what << ": " << a.err;
            if (!s.out.empty()) {
                EXPECT_EQ(a.out, s.out) << s.what;
            }
            if (s.code != 0) {
                EXPECT_EQ(a.out, "") << s.what << ": nothing printed";
            }
        }
    }
    // A missing file gives 0, which differs from the modes the tests expect, so these checks also
    // prove that the path exists.
    mode_t mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    // The files under the home whose bytes hold `text`.
    std::vector<std::string> filesHolding(const std::string& text) {
        // Every regular file is searched byte by byte, whatever its name, so a secret is found in
        // a place no test thought of. A file that cannot be read counts as empty.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
            if (entry.is_regular_file() && readWholeFile(entry.path().string()).value_or("").find(text) != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
    void writeOldStore(const std::string& text) {
        std::filesystem::create_directories(home / "Library/Keychains");
        test::writeText(home / "Library/Keychains/vorn-login.json", text);
    }
};

// A Secret Service of the test's own: gnome-keyring on a private bus, its login keyring unlocked.
struct KeychainInSecretService : KeychainStandIn {
    // The base class is built first, so the home exists when the bus is given its path. The
    // keyring is declared after the bus and is therefore destroyed before it.
    test::PrivateSessionBus bus{home.path()};
    std::unique_ptr<test::PrivateKeyring> keyring;

    void SetUp() override {
        // A failed assertion here keeps the test body from running, so a missing daemon is
        // reported as such and not as wrong answers of the tool.
        ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
        ASSERT_TRUE(test::PrivateKeyring::available()) << "gnome-keyring-daemon is not installed";
        // Has to be set before the first run, so that the tool talks to the private bus and not to
        // the one of the desktop session.
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        keyring = std::make_unique<test::PrivateKeyring>(bus, home.path(), "keyring-password");
        // The service answers once the daemon owns its name; until then the tool says it is missing.
        ASSERT_TRUE(test::eventually([&] { return run({"find-generic-password", "-s", "PROBE"}).code == 44; }, 20))
            << run({"find-generic-password", "-s", "PROBE"}).err;
    }
};

TEST_F(KeychainInSecretService, GenericPasswordsFoundReplacedDeletedAndLockedNoneInTheClear) {
    const std::string item = "CLOUDFLARE_API_TOKEN";
    // Code 44 stands for no such item, 36 for a locked keyring and 1 for wrong use. A final -w
    // without a value makes add read the password from standard input, which is why that row has
    // an input. Adding under the same service and account replaces the password.
    runSteps({
        {"nothing stored", {"find-generic-password", "-s", item, "-w"}, "", 44, ""},
        {"add", {"add-generic-password", "-s", item, "-a", "me", "-w", "tok-first-7d1c"}, "", 0, ""},
        {"found with the password", {"find-generic-password", "-s", item, "-w"}, "", 0, "tok-first-7d1c\n"},
        {"replace, asked for without a value", {"add-generic-password", "-s", item, "-a", "me", "-w"}, "tok-second-9a4e\n", 0, ""},
        {"the new password", {"find-generic-password", "-s", item, "-w"}, "", 0, "tok-second-9a4e\n"},
        {"another item is missing", {"find-generic-password", "-s", "OTHER", "-w"}, "", 44, ""},
        {"a second item", {"add-generic-password", "-s", "OTHER", "-a", "you", "-w", "other-secret-55"}, "", 0, ""},
        {"delete", {"delete-generic-password", "-s", "OTHER"}, "", 0, ""},
        {"deleted", {"find-generic-password", "-s", "OTHER"}, "", 44, ""},
        {"delete again", {"delete-generic-password", "-s", "OTHER"}, "", 44, ""},
        {"the first item stays", {"find-generic-password", "-s", item, "-w"}, "", 0, "tok-second-9a4e\n"},
        {"lock", {"lock-keychain"}, "", 0, ""},
        {"locked", {"find-generic-password", "-s", item, "-w"}, "", 36, ""},
        {"locked: no presence either", {"find-generic-password", "-s", item}, "", 36, ""},
        {"locked: no add", {"add-generic-password", "-s", item, "-a", "me", "-w", "x"}, "", 36, ""},
        {"locked: no delete", {"delete-generic-password", "-s", item}, "", 36, ""},
        {"wrong use", {"find-generic-password"}, "", 1, ""},
    });
    // Without a desktop the service cannot show its password prompt: the unlock is refused, not hung.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"unlock-keychain"}).code, 51);
    // The limit of 15 scaled seconds is below the 20 that a run is allowed, so an unlock that hung
    // until it was stopped cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(long(15 * test::timeScale())));
    EXPECT_EQ(run({"find-generic-password", "-s", item, "-w"}).code, 36) << "still locked";

    // The replaced and the deleted password are searched for as well, so no earlier value may be
    // left behind either.
    for (const char* secret : {"tok-first-7d1c", "tok-second-9a4e", "other-secret-55"})
        EXPECT_EQ(filesHolding(secret), std::vector<std::string>{}) << secret << " is kept in the clear";
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Keychains/vorn-login.json"));
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/keyrings")) << "the keyring is under the home";
}

TEST_F(KeychainInSecretService, ItemsOfTheOldPlainFileAreMovedInAndTheFileRemoved) {
    // Two usable items, one of them without an account, and two malformed entries: a number as
    // service and a bare string. The malformed ones must not keep the others from being moved.
    writeOldStore(R"({"locked": false, "items": [
        {"service": "CLOUDFLARE_API_TOKEN", "account": "me", "secret": "old-token-31f0"},
        {"service": "OTHER", "secret": "old-other-8b22"},
        {"service": 7}, "not an item"]})");
    runSteps({
        {"moved: found", {"find-generic-password", "-s", "CLOUDFLARE_API_TOKEN", "-w"}, "", 0, "old-token-31f0\n"},
        {"the item without an account too", {"find-generic-password", "-s", "OTHER", "-w"}, "", 0, "old-other-8b22\n"},
    });
    // The lookups above set off the move. The file must be gone and the secret readable nowhere
    // under the home, though the service still returns it.
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Keychains/vorn-login.json"));
    EXPECT_EQ(filesHolding("old-token-31f0"), std::vector<std::string>{});

    // A locked keyring keeps the old file (and its items) for a later run.
    ASSERT_EQ(run({"lock-keychain"}).code, 0);
    writeOldStore(R"({"items": [{"service": "LATER", "secret": "later-secret-1"}]})");
    // The item was never moved in, so the service does not know it and the answer is 44. An item
    // held in the locked keyring would give 36.
    EXPECT_EQ(run({"find-generic-password", "-s", "LATER", "-w"}).code, 44);
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Keychains/vorn-login.json"));
}

TEST_F(KeychainStandIn, WithoutASecretServiceNothingIsStoredAndTheToolSaysWhy) {
    // Only the bus is started, without a keyring on it, so a connection succeeds but nobody offers
    // the service.
    test::PrivateSessionBus bus{home.path()};
    ASSERT_TRUE(bus.started());
    struct Case {
        const char* what;
        std::string address;
    };
    // The second address names a socket that does not exist, so there the connection itself fails.
    // Both must end in the same refusal.
    const Case cases[] = {
        {"a session bus without the service", bus.address()},
        {"no session bus at all", "unix:path=" + (home / "no-bus-here")},
    };
    for (const auto& c : cases) {
        env["DBUS_SESSION_BUS_ADDRESS"] = c.address;
        const auto before = std::chrono::steady_clock::now();
        // Storing, looking up and locking are refused alike. A lookup gives 53 and not 44, so a
        // caller can tell a missing service from a missing item.
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"add-generic-password", "-s", "CLOUDFLARE_API_TOKEN", "-a", "me", "-w", "never-kept-4c1"},
                 {"find-generic-password", "-s", "CLOUDFLARE_API_TOKEN", "-w"},
                 {"lock-keychain"}}) {
            const Answer a = run(args);
            EXPECT_EQ(a.code, 53) << c.what << ": " << args[0];
            EXPECT_NE(a.err.find("no Secret Service on the session bus"), std::string::npos) << c.what << ": " << a.err;
            EXPECT_NE(a.err.find("nothing is stored in the clear"), std::string::npos) << c.what << ": " << a.err;
            EXPECT_EQ(a.out, "");
        }
        // The 10 scaled seconds cover all three runs together, so none of them may sit waiting for
        // a service to appear.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(long(10 * test::timeScale()))) << c.what;
        EXPECT_EQ(filesHolding("never-kept-4c1"), std::vector<std::string>{}) << c.what;
        // Not even the directory of the plain file may be created.
        EXPECT_FALSE(std::filesystem::exists(home / "Library/Keychains")) << c.what;
    }
    // The claude command line's credential needs no service: it is answered from its own file.
    (void)::mkdir((home / ".claude").c_str(), 0700);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool reads it.
    std::ofstream(home / ".claude/.credentials.json") << "{\"claudeAiOauth\":{}}\n";
    // The environment still holds the dead address of the last case, so this answer cannot come
    // from a Secret Service.
    EXPECT_EQ(run({"find-generic-password", "-s", "Claude Code-credentials", "-w"}).out, "{\"claudeAiOauth\":{}}\n");
}

TEST_F(KeychainStandIn, ThePlainFileNamedByTheUserKeepsTheToolsAnswers) {
    // The plain file is used only because this variable asks for it. The test starts neither a bus
    // nor a keyring.
    env["VORN_KEYCHAIN_PLAIN_FILE"] = "1";
    const std::string item = "CLOUDFLARE_API_TOKEN";
    // The codes match those of the service, except that unlock succeeds here, as the plain file
    // needs no password prompt. The rows after it depend on that, since a locked store refuses to
    // delete.
    runSteps({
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
    });
    const std::string store = home / "Library/Keychains/vorn-login.json";
    // The store stays in place after its last item is deleted, readable and writable by its owner
    // only, in a directory that only the owner can enter.
    EXPECT_EQ(mode(store), 0600u);
    EXPECT_EQ(mode(home / "Library/Keychains"), 0700u);
    EXPECT_EQ(readWholeFile(store).value_or("").find("tok-2"), std::string::npos) << "deleted from the store";

    // The claude command line's credential is answered from its own file, as before.
    (void)::mkdir((home / ".claude").c_str(), 0700);
    std::ofstream(home / ".claude/.credentials.json") << "{\"claudeAiOauth\":{}}\n";
    // The choice of the plain store does not affect this item: the contents of its own file come
    // back unchanged, newline included.
    EXPECT_EQ(run({"find-generic-password", "-s", "Claude Code-credentials", "-w"}).out, "{\"claudeAiOauth\":{}}\n");
}

}  // namespace
}  // namespace vorn
