// "/model" and "/effort" typed into a terminal agent change the agent tool's stored default as a side
// effect; 2.5 s later the tile puts the settings file's own lines back. The file here is a link into a
// dotfiles folder with a nested "model" of its own: the link stays a link and the nested line stays.
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/ManualTile.h"

namespace vorn {
namespace {

const std::string kSettings =
    "{\n"
    "  \"env\": {\"model\": \"nested-stays\"},\n"
    "  \"effortLevel\": \"high\",\n"
    "  \"model\": \"sonnet\",\n"
    "  \"theme\": \"dark\"\n"
    "}";

struct ModeEffortModelRestore : test::ManualTile {
    std::string target, link;
    std::vector<std::string> typed;
    // What the agent tool writes when it takes the command (none: it leaves the file alone).
    std::function<std::optional<std::string>(const std::string&)> tool;

    void SetUp() override {
        ManualTile::SetUp();
        Paths::makeDirectories(home / "dotfiles");
        Paths::makeDirectories(home / ".claude");
        target = home / "dotfiles/claude-settings.json";
        link = home / ".claude/settings.json";
        ASSERT_TRUE(writeFileAtomically(target, kSettings));
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        add("FIX", AgentHost::holder("0a1b2c3d"), int64_t(getppid()));
        tile->onHailHolder = [this](const std::string&, const std::string& text) {
            typed.push_back(text);
            // The tool rewrites the file it finds through the link, as an editor would.
            if (auto written = tool ? tool(text) : std::nullopt) (void)writeFileAtomically(target, *written);
            return true;
        };
    }
    bool stillALink() const {
        char buf[4096];
        const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
        return n > 0 && std::string(buf, size_t(n)) == target;
    }
    static std::string with(const std::string& from, const std::string& to) {
        std::string s = kSettings;
        s.replace(s.find(from), from.size(), to);
        return s;
    }
};

TEST_F(ModeEffortModelRestore, LinesPutBackThroughTheLink) {
    struct Case {
        std::string name;
        bool model;  // else effort
        std::string value;
        std::optional<std::string> written;  // what the tool writes
        std::string after;                   // the file in the end
        std::string flash;
    };
    const Case cases[] = {
        {"model changed", true, "opus", with("\"sonnet\"", "\"opus\""), kSettings, "MODEL \u2192 OPUS"},
        {"model untouched", true, "haiku", std::nullopt, kSettings, "MODEL \u2192 HAIKU"},
        {"effort changed", false, "low", with("\"high\"", "\"low\""), kSettings, "EFFORT \u2192 LOW"},
        {"effort and more changed", false, "medium", with("\"dark\"", "\"light\""), with("\"dark\"", "\"light\""),
         "EFFORT \u2192 MED \u00B7 DEFAULT CHANGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileAtomically(target, kSettings));
        typed.clear();
        tool = [&](const std::string&) { return c.written; };
        if (c.model) tile->controls().setModel(c.value);
        else tile->controls().setEffort(c.value);
        ASSERT_EQ(typed, std::vector<std::string>{(c.model ? "/model " : "/effort ") + c.value});
        later(2.4);
        EXPECT_EQ(readWholeFile(target).value_or(""), c.written.value_or(kSettings)) << "not before 2.5 s";
        later(0.2);
        EXPECT_EQ(readWholeFile(target).value_or(""), c.after);
        EXPECT_TRUE(stillALink());
        EXPECT_EQ(tile->placeholder, c.flash);
    }
}

}  // namespace
}  // namespace vorn
