// The installer end to end below the swap: downloads from a loopback server (statuses, redirects,
// digests), then every check of a downloaded archive on real zip files signed with the test's keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/net/URLSession.h"
#include "Platform/security/SHA256.h"
#include "Vorn/base/Log.h"
#include "Vorn/update/Installer.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "tests/Vorn/update/UpdateFixture.h"

namespace vorn::test {
namespace {

// Runs the installer's steps one after another in a temporary home: download an offered archive,
// verify it, then swap it in. The fixture scripts replies on a loopback server and pumps the run
// loop until the installer's callback has fired, so the tests can treat a download as a plain
// function call. Archives come from the bundle helper, whose public key is put in the settings
// before the installer is made; that pairing is what lets a signed archive pass. Most refusals are
// compared as whole messages, so a changed wording fails here too.
struct InstallerTest : ::testing::Test {
    TempDir home{"vorn-inst"};
    // Members are built in the order written, so the folder exists before HOME points to it, and
    // HOME is released before the folder goes.
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    URLSession session{"vorn.test.installer"};
    LoopbackHTTPServer server;
    UpdateBundle bundle;
    std::unique_ptr<Installer> installer;
    Installer::Settings settings;

    InstallerTest() {
        // This body runs after the members are built, so HOME already names the temporary folder
        // when the log is reset.
        Log::resetForTesting();
        Paths::makeDirectories(home / "tmp");
        settings.bundle = home / "install/Vorn";
        settings.bundleIdentifier = "com.telvane.vorn";
        // The pivot for the version checks: the default archive, 1.3, is newer than this, and the
        // 1.1 one is older.
        settings.runningVersion = "1.2";
        settings.signingKey = bundle.key.publicKey;
        settings.updateHost = "updates.test";
        settings.temporaryFolder = home / "tmp";
        // Comes after the settings are filled in. A test that changes them later has to make a new
        // installer, as the last test does.
        installer = Installer::make(settings, session, loop);
    }
    ~InstallerTest() override { Log::resetForTesting(); }

    Result<std::string, std::string> download(const UpdateChecker::Feed& feed) {
        std::optional<Result<std::string, std::string>> answer;
        installer->download(feed, [&](Result<std::string, std::string> r) { answer = std::move(r); });
        // Each poll turns the loop briefly, so that work the installer posts there can reach the
        // callback.
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }, 10, [&] { loop.runOnce(0.01); }));
        // A missing answer becomes an error text that no test expects, so the caller's comparison
        // fails along with the wait.
        return answer.value_or(unexpected(std::string("no answer")));
    }
    // Serves the archive and downloads it for an offer of `version`, then verifies it.
    Result<std::string, std::string> fetchAndVerify(const std::string& zip, const std::string& version = "1.3") {
        // The limit is 64 MiB (64 shifted left by 20 bits). An unreadable file gives an empty
        // body, which the download then refuses.
        std::string bytes = readWholeFile(zip, 64u << 20).value_or("");
        server.script({200, bytes});
        // The digest is taken from the very bytes being served, so the checksum agrees and a
        // refusal has to come from a later check.
        auto saved = download({version, server.url("/Vorn.zip"), SHA256::hex(bytes), std::nullopt});
        if (!saved) return saved;
        return installer->verify(*saved);
    }
    // A signed archive of version 1.3 with an optional change after signing.
    std::string archive(const std::function<void(const std::string&)>& tamper = nullptr, const std::string& version = "1.3") {
        // Counts across calls, so the signature test's nine archives get nine folders and zips.
        // Reusing a zip name would add to the old archive, since zip updates a file that is
        // already there.
        static int n = 0;
        std::string staging = home / ("stage" + std::to_string(++n));
        std::string zip = home / ("a" + std::to_string(n) + ".zip");
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(bundle.make(staging, zip, version, tamper));
        return zip;
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(InstallerTest, DownloadStatusesAndDigests) {
    const std::string body = "PK archive bytes";
    const std::string digest = SHA256::hex(body);
    std::string upper = digest;
    // toupper is undefined for negative values, hence the cast. The upper-case digest is used
    // below to show that the comparison ignores case.
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));

    server.script({200, body});
    // An offer without a digest is refused even though the body arrived whole. The message shows a
    // dash for the expected digest and the first 16 characters of the actual one.
    auto none = download({"1.3", server.url("/a.zip"), std::nullopt, std::nullopt});
    EXPECT_EQ(none, unexpected("Checksum mismatch. Expected \u2014\u2026, got " + digest.substr(0, 16) +
                               "\u2026. The download was not what the feed promised, so nothing was installed."));
    server.script({200, body});
    auto saved = download({"1.3", server.url("/a.zip"), upper, std::nullopt});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(readWholeFile(*saved).value_or(""), body);
    // The saved name is fixed; it doesn't follow the "/a.zip" of the address.
    EXPECT_EQ(Paths::fileName(*saved), "Vorn.zip");
    // rfind from position 0 can only match at the start, so this tests the folder name's prefix
    // and leaves the rest open.
    EXPECT_EQ(Paths::fileName(Paths::parent(*saved)).rfind("vorn-update-", 0), 0u);

    // The 404 and 500 replies carry the right body, so only their status can sink them. The empty
    // 200 must be reported as a failed download, not as a checksum mismatch.
    for (LoopbackHTTPServer::Reply reply : {LoopbackHTTPServer::Reply{404, body}, LoopbackHTTPServer::Reply{500, body},
                                            LoopbackHTTPServer::Reply{200, ""}}) {
        server.script(reply);
        EXPECT_EQ(download({"1.3", server.url("/a.zip"), digest, std::nullopt}),
                  unexpected(std::string("Download failed \u2014 empty or non-200 response")))
            << reply.status;
    }
    // Two replies are queued for one download: the redirect answers the first request and the
    // archive answers the one that follows it.
    server.scriptRedirect(302, server.url("/b.zip"));
    server.script({200, body});
    EXPECT_TRUE(download({"1.3", server.url("/a.zip"), digest, std::nullopt}));
    EXPECT_EQ(download({"1.3", "not a url", digest, std::nullopt}), unexpected(std::string("Download failed \u2014 bad url")));
}

TEST_F(InstallerTest, AGoodArchivePassesEveryCheckAndLogsTheTicket) {
    auto app = fetchAndVerify(archive());
    ASSERT_TRUE(app) << app.error();
    EXPECT_EQ(Paths::fileName(*app), "Vorn.app");
    EXPECT_EQ(Paths::fileName(Paths::parent(*app)), "unpacked");
    std::string text = log();
    // The ticket's byte count stands between this text and the next, so the line is matched in two
    // pieces. Exit 127 is the shell's code for a command not found, so this expects a machine
    // without xcrun.
    EXPECT_NE(text.find("update: stapler unavailable here (xcrun --find exit 127); ticket file present ("), std::string::npos)
        << text;
    EXPECT_NE(text.find(" bytes) \u2014 staple accepted"), std::string::npos);
}

TEST_F(InstallerTest, UnpackRefusals) {
    // The bundle one folder down is not found.
    std::string nested = home / "nested";
    // This bundle is also unsigned, yet the expected error is about unpacking: the search for the
    // .app comes before the signature check.
    UpdateBundle::layOut(nested + "/outer/Vorn.app", "1.3");
    ASSERT_TRUE(UpdateBundle::zipFolder(nested, home / "nested.zip"));
    EXPECT_EQ(fetchAndVerify(home / "nested.zip"),
              unexpected(std::string("Could not unpack the download \u2014 no .app inside the archive. Nothing was installed.")));

    // A ".." entry is refused before anything is unpacked.
    ProcessSpec python;
    // Python's zipfile stores the entry name as given, "../" included. An ordinary entry comes
    // first, so the refusal must come from looking at the whole list before writing.
    python.argv = {"python3", "-c",
                   "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr('Vorn.app/Info.json','{}')\n"
                   "z.writestr('../escaped','x')\nz.close()",
                   home / "dotdot.zip"};
    ASSERT_TRUE(ChildProcess::runSync(python).succeeded());
    auto dotdot = fetchAndVerify(home / "dotdot.zip");
    ASSERT_FALSE(dotdot);
    EXPECT_NE(dotdot.error().find("the archive entry \"../escaped\" leaves the folder"), std::string::npos) << dotdot.error();
    EXPECT_FALSE(Paths::exists(home / "tmp/escaped"));

    // A link that leaves the unpacked tree.
    auto escaping = fetchAndVerify(archive([](const std::string& app) {
        // From Vorn.app/Helpers two steps up reach the top of the archive, so four go beyond it.
        // The link is added after signing, yet the link error is expected, which puts this check
        // before the signature's.
        std::filesystem::create_symlink("../../../../etc/passwd", app + "/Helpers/out");
    }));
    ASSERT_FALSE(escaping);
    EXPECT_NE(escaping.error().find("the link \"Vorn.app/Helpers/out\" points outside the archive"), std::string::npos)
        << escaping.error();
}

TEST_F(InstallerTest, SignatureRefusals) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> tamper;
        std::string reason;
    };
    // The case with another key signs the altered bundle afresh, so its manifest matches its files
    // and only the key is wrong.
    const Case cases[] = {
        {"changed", [](const std::string& app) { (void)writeFileAtomically(app + "/Helpers/kesp", "#!/bin/sh\nrm -rf ~\n"); },
         "Helpers/kesp was changed"},
        {"missing", [](const std::string& app) { FileSystem::remove(app + "/Helpers/kesp"); }, "Helpers/kesp is missing"},
        {"extra", [](const std::string& app) { (void)writeFileAtomically(app + "/bin/extra", "x"); },
         "bin/extra is not in the signed manifest"},
        {"relinked",
         [](const std::string& app) {
             // The old link has to go first, as create_symlink fails on an existing path. The new
             // target is inside the bundle, so only the signed record of the link's target can
             // expose the change.
             FileSystem::remove(app + "/Helpers/vorn-app");
             std::filesystem::create_symlink("kesp", app + "/Helpers/vorn-app");
         },
         "Helpers/vorn-app was changed"},
        {"added beside the signature",
         [](const std::string& app) { (void)writeFileAtomically(app + "/CodeSignature/run.sh", "#!/bin/sh\n"); },
         "CodeSignature/run.sh is not in the signed manifest"},
        {"a folder beside the signature",
         [](const std::string& app) {
             // The file inside borrows the name Manifest, but one level down that earns no
             // exemption. The reason names the folder, not the file.
             std::filesystem::create_directories(app + "/CodeSignature/more");
             (void)writeFileAtomically(app + "/CodeSignature/more/Manifest", "x");
         },
         "CodeSignature/more is not in the signed manifest"},
        {"broken signature",
         [](const std::string& app) { (void)writeFileAtomically(app + "/CodeSignature/Signature", std::string(128, '0')); },
         "the manifest's signature does not verify under the maker's key"},
        {"other key",
         [](const std::string& app) { (void)BundleSignature::sign(app, Ed25519::generate().privateKey); },
         "the manifest's signature does not verify under the maker's key"},
        {"unsigned", [](const std::string& app) { std::filesystem::remove_all(app + "/CodeSignature"); },
         "the bundle has no signed manifest"},
    };
    for (const auto& c : cases) {
        auto result = fetchAndVerify(archive(c.tamper));
        EXPECT_EQ(result, unexpected("Signature check failed \u2014 " + c.reason + ". Nothing was installed.")) << c.name;
    }
}

TEST_F(InstallerTest, AssessmentRefusals) {
    // The offer says 1.1 as well, so the bundle matches it and only the comparison with the
    // running 1.2 can refuse.
    auto older = fetchAndVerify(archive(nullptr, "1.1"), "1.1");
    EXPECT_EQ(older, unexpected(std::string("Gatekeeper rejected the download \u2014 the bundle's version 1.1 is not newer "
                                            "than the running 1.2. Nothing was installed.")));
    // The reverse case: 1.3 is newer than 1.2, so only the mismatch with the offer is left.
    auto otherVersion = fetchAndVerify(archive(), "1.4");
    EXPECT_EQ(otherVersion, unexpected(std::string("Gatekeeper rejected the download \u2014 the bundle's version 1.3 is not "
                                                   "the offered 1.4. Nothing was installed.")));
    // Another product signed by the same maker.
    std::string staging = home / "other", zip = home / "other.zip";
    // Laid out by hand because make() uses the default identifier. Signing with the accepted key
    // carries it past the signature check to the identifier check.
    UpdateBundle::layOut(staging + "/Vorn.app", "1.3", "com.example.other");
    ASSERT_TRUE(BundleSignature::sign(staging + "/Vorn.app", bundle.key.privateKey));
    ASSERT_TRUE(UpdateBundle::zipFolder(staging, zip));
    auto other = fetchAndVerify(zip);
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().find("the bundle identifier is com.example.other, not com.telvane.vorn"), std::string::npos);
    // A script in place of the program.
    auto script = fetchAndVerify(archive([&](const std::string& app) {
        (void)writeFileAtomically(app + "/bin/vorn", "#!/bin/sh\n");
        ::chmod((app + "/bin/vorn").c_str(), 0755);
        (void)BundleSignature::sign(app, bundle.key.privateKey);
    }));
    // The script is written after make() has signed, so the callback signs again; otherwise the
    // signature check would refuse the changed file first.
    EXPECT_EQ(script, unexpected(std::string("Gatekeeper rejected the download \u2014 bin/vorn is not a program for this "
                                             "machine. Nothing was installed.")));
}

TEST_F(InstallerTest, AnUnwritableInstallFolderFailsBeforeWriting) {
    // The parent folder doesn't exist, so it is unwritable even for root, whom permission bits
    // would not stop.
    settings.bundle = home / "absent/parent/Vorn";
    installer = Installer::make(settings, session, loop);
    Paths::makeDirectories(home / "dl/unpacked/Vorn.app");
    auto result = installer->installAndRelaunch(home / "dl/unpacked/Vorn.app");
    EXPECT_EQ(result, unexpected(home / "absent/parent" +
                                 " is not writable without an administrator. Download from updates.test and replace the "
                                 "app by hand."));
    // The script would lie beside the unpacked app; its absence shows that the call ended before
    // preparing a swap.
    EXPECT_FALSE(Paths::exists(home / "dl/unpacked/swap.sh"));
}

}  // namespace
}  // namespace vorn::test
