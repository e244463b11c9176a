/*
 * Builds the starter configuration text and checks it from both ends: byte for byte against a
 * stored copy, and by parsing and resolving it back into settings. The second route shows that
 * theme, TV switch and exempt apps handed to the builder survive the round trip. Values that TOML
 * text can't carry are dropped or replaced, so the result still resolves.
 */
#include <gtest/gtest.h>

#include "VornCore/config/DefaultConfigText.h"
#include "VornCore/config/TOML.h"
#include "VornCore/config/VornConfig.h"

#include <fstream>
#include <sstream>

#include "support/TestPaths.h"

namespace vorn {
namespace {

// Binary mode keeps line endings untouched, which a byte comparison needs. A file that can't be
// opened reads as an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/config/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DefaultConfigText, IsByteExactWithoutUserDefaults) {
    std::string text = DefaultConfigText::build("Coral", false, {});
    EXPECT_EQ(text, fixture("default.toml"));
    // Every new user reads this text: it explains the product, never where a default was written down.
    EXPECT_EQ(text.find("spec"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    // The text has no final newline, so the count starts at 1: 80 newlines make 81 lines.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 81u);
}

TEST(DefaultConfigText, ResolvesToTheDocumentedDefaults) {
    // The identifiers go in unsorted and must be written in order.
    std::string text = DefaultConfigText::build("Ember", true, {"com.b.app", "com.a.app"});
    EXPECT_NE(text.find("\napps = [\"com.a.app\", \"com.b.app\"]\n"), std::string::npos);
    EXPECT_NE(text.find("\non = true\n"), std::string::npos);
    auto root = TOML::parse(text);
    ASSERT_TRUE(root) << root.error().description();
    EXPECT_EQ(root->at("panel").arr()->size(), 2u);
    EXPECT_EQ(root->at("rule").arr()->size(), 1u);
    EXPECT_EQ(root->at("bindings"), TOMLValue::ofTable({}));

    auto c = VornConfig::resolve(text, ConfigEnv{});
    ASSERT_TRUE(c) << c.error().description();
    VornConfig expected;
    expected.themeName = "Ember";
    expected.tvOn = true;
    expected.exempt = {"com.a.app", "com.b.app"};
    expected.videos.assign(DefaultConfigText::kVideos.begin(), DefaultConfigText::kVideos.end());
    expected.rules = {VornConfig::Rule{"com.googlecode.iterm2", std::nullopt,
                                       VornConfig::RuleAction{VornConfig::RuleAction::Kind::firstMaster}}};
    EXPECT_EQ(*c, expected);
}

TEST(DefaultConfigText, UserDefaultsAreWrittenAsSafeStrings) {
    // The last two identifiers hold a control character and invalid UTF-8, so only the first is
    // kept.
    std::string text = DefaultConfigText::build("Odd \"one\" \\", false, {"com.x\"y", "bad\x01", "\xff"});
    auto c = VornConfig::resolve(text, ConfigEnv{});
    ASSERT_TRUE(c) << c.error().description();
    EXPECT_EQ(c->themeName, "Odd \"one\" \\");
    EXPECT_EQ(c->exempt, std::vector<std::string>{"com.x\"y"});
    // A name that cannot be written falls back to the default palette.
    auto d = VornConfig::resolve(DefaultConfigText::build("a\rb", false, {}), ConfigEnv{});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->themeName, "Coral");
}

}  // namespace
}  // namespace vorn
