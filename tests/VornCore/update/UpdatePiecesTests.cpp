// The update's pure pieces: the feed, the failure messages, the signed manifest, archive paths, the
// assessment of a new bundle and the names a swap accepts.
#include <gtest/gtest.h>

#include "VornCore/update/ArchivePaths.h"
#include "VornCore/update/BundleAssessment.h"
#include "VornCore/update/BundleManifest.h"
#include "VornCore/update/InstallFailure.h"
#include "VornCore/update/SwapScript.h"
#include "VornCore/update/UpdateFeed.h"

namespace vorn {
namespace {

TEST(UpdateCheckFeed, DecodesTextFieldsOnly) {
    using UpdateFeed::Feed;
    struct Case {
        const char* body;
        std::optional<Feed> want;
    };
    const Case cases[] = {
        {R"({"version":"1.4.2","url":"https://u.test/V.zip","sha256":"ab","published":"2024-01-01","extra":[1]})",
         Feed{"1.4.2", "https://u.test/V.zip", "ab", "2024-01-01"}},
        {R"({"version":"1.4.2","url":"u","published":null})", Feed{"1.4.2", "u", std::nullopt, std::nullopt}},
        {R"({"version":"1.4.2","url":"u","sha256":7})", Feed{"1.4.2", "u", std::nullopt, std::nullopt}},
        {R"({"version":2,"url":"u"})", std::nullopt},
        {R"({"version":"2"})", std::nullopt},
        {R"(["version","url"])", std::nullopt},
        {"<html><body>404 Not Found</body></html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateFeed::decode(c.body), c.want) << c.body;
}

TEST(InstallerMessages, EachFailureReadsAsShown) {
    std::string digest(64, 'a');
    EXPECT_EQ(InstallFailure::checksum("\u2014", digest).message(),
              "Checksum mismatch. Expected \u2014\u2026, got aaaaaaaaaaaaaaaa\u2026. The download was not what the feed "
              "promised, so nothing was installed.");
    EXPECT_EQ(InstallFailure::download("empty or non-200 response").message(), "Download failed \u2014 empty or non-200 response");
    EXPECT_EQ(InstallFailure::unpack("no .app inside the archive").message(),
              "Could not unpack the download \u2014 no .app inside the archive. Nothing was installed.");
    EXPECT_EQ(InstallFailure::signature("x").message(), "Signature check failed \u2014 x. Nothing was installed.");
    EXPECT_EQ(InstallFailure::gatekeeper("y").message(), "Gatekeeper rejected the download \u2014 y. Nothing was installed.");
    EXPECT_EQ(InstallFailure::notWritable("/opt", "updates.test").message(),
              "/opt is not writable without an administrator. Download from updates.test and replace the app by hand.");
}

TEST(InstallerManifest, FormatParseAndStrictDifferences) {
    using BundleManifest::Entry;
    const std::string d1(64, '1'), d2(64, '2');
    std::vector<Entry> entries{{Entry::Kind::file, d1, "bin/vorn"}, {Entry::Kind::link, d2, "Helpers/kesp"},
                               {Entry::Kind::file, d2, "bad\nname"}};
    std::string text = BundleManifest::format(entries);
    EXPECT_EQ(text, "link " + d2 + " Helpers/kesp\nfile " + d1 + " bin/vorn\n");
    auto back = BundleManifest::parse(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    for (const std::string& bad : {"file " + d1 + " a", "dirx " + d1 + " a\n", "file " + d1.substr(1) + "x a\n",
                                  "file " + d1 + " a\nfile " + d1 + " a\n", "file " + std::string(64, 'A') + " a\n"})
        EXPECT_FALSE(BundleManifest::parse(bad)) << bad;

    std::vector<Entry> listed{{Entry::Kind::file, d1, "a"}, {Entry::Kind::file, d1, "b"}};
    EXPECT_EQ(BundleManifest::difference(listed, listed), std::nullopt);
    EXPECT_EQ(BundleManifest::difference(listed, {{Entry::Kind::file, d1, "a"}}), "b is missing");
    EXPECT_EQ(BundleManifest::difference(listed, {{Entry::Kind::file, d1, "a"}, {Entry::Kind::file, d2, "b"}}), "b was changed");
    EXPECT_EQ(BundleManifest::difference(listed, {{Entry::Kind::file, d1, "a"}, {Entry::Kind::link, d1, "b"}}), "b was changed");
    auto extra = listed;
    extra.push_back({Entry::Kind::file, d1, "c"});
    EXPECT_EQ(BundleManifest::difference(listed, extra), "c is not in the signed manifest");
}

TEST(InstallerUnpack, EntriesAndLinksStayInside) {
    for (const char* ok : {"Vorn.app/", "Vorn.app/bin/vorn", "a/./b", "..a/b"}) EXPECT_TRUE(ArchivePaths::safeEntry(ok)) << ok;
    for (const char* bad : {"/etc/passwd", "../x", "Vorn.app/../../x", "a/..", "a\\..\\b", ""})
        EXPECT_FALSE(ArchivePaths::safeEntry(bad)) << bad;
    EXPECT_TRUE(ArchivePaths::linkStaysInside("Vorn.app/bin/latest", "vorn"));
    EXPECT_TRUE(ArchivePaths::linkStaysInside("Vorn.app/bin/x", "../Helpers/kesp"));
    EXPECT_TRUE(ArchivePaths::linkStaysInside("Vorn.app/x", "../Other.app/y"));
    EXPECT_FALSE(ArchivePaths::linkStaysInside("Vorn.app/x", "../../etc/passwd"));
    EXPECT_FALSE(ArchivePaths::linkStaysInside("Vorn.app/x", "/etc/passwd"));
    EXPECT_FALSE(ArchivePaths::linkStaysInside("x", ".."));
}

TEST(InstallerAssessment, IdentifierVersionAndProgram) {
    auto info = BundleAssessment::readInfo(R"({"CFBundleIdentifier":"com.telvane.vorn","CFBundleShortVersionString":"1.3"})");
    EXPECT_EQ(BundleAssessment::refusal(info, "com.telvane.vorn", "1.2", "1.3"), std::nullopt);
    EXPECT_EQ(BundleAssessment::refusal(info, "com.other", "1.2", "1.3"), "the bundle identifier is com.telvane.vorn, not com.other");
    EXPECT_EQ(BundleAssessment::refusal(info, "com.telvane.vorn", "1.4", "1.3"),
              "the bundle's version 1.3 is not newer than the running 1.4");
    EXPECT_EQ(BundleAssessment::refusal(info, "com.telvane.vorn", "1.2", "1.4"), "the bundle's version 1.3 is not the offered 1.4");
    EXPECT_TRUE(BundleAssessment::refusal(BundleAssessment::readInfo("{}"), "com.telvane.vorn", "1", "2"));
    EXPECT_TRUE(BundleAssessment::refusal(BundleAssessment::readInfo("garbage"), "com.telvane.vorn", "1", "2"));

    std::string elf(64, '\0');
    elf[0] = 0x7f, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1, elf[16] = 3, elf[18] = 62;
    EXPECT_TRUE(BundleAssessment::isProgramFor(elf, 62));
    EXPECT_FALSE(BundleAssessment::isProgramFor(elf, 183));
    EXPECT_FALSE(BundleAssessment::isProgramFor("#!/bin/sh\nexec true\n", 62));
    EXPECT_FALSE(BundleAssessment::isProgramFor(elf.substr(0, 10), 62));
    elf[16] = 1;  // a relocatable object is no program
    EXPECT_FALSE(BundleAssessment::isProgramFor(elf, 62));
}

TEST(SwapScript, BundleNames) {
    for (const char* ok : {"Vorn.app", "Vorn 2.app", "vorn_x-1.2.app"}) EXPECT_TRUE(SwapScript::isBundleName(ok)) << ok;
    for (const char* bad : {".app", "Vorn", "Vorn\".app", "$(x).app", "`x`.app", "a/b.app", "Vorn.APP", "Vorn.app\n"})
        EXPECT_FALSE(SwapScript::isBundleName(bad)) << bad;
}

}  // namespace
}  // namespace vorn
