// The document viewer in the running program: `show` of a markdown file puts the rendered document
// on the desk (the viewer page's text through the driver, the tile in the screenshot), an edit of
// the file repaints it, a FIFO is refused at once, and `files new` refuses a name that leaves its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string helper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";

struct ViewerDesk {
    test::TempDir home{"vorn-doc"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    RunningVorn vorn{home.path()};

    json driver(const json& request) const { return vorn.ask(request); }
    bool ready() const {
        return test::eventually([&] { return driver({{"cmd", "state"}}).is_object(); }, 30);
    }
    // The lines the viewer page shows now (empty without a viewer).
    std::vector<std::string> viewerLines() const {
        json list = driver({{"cmd", "web"}, {"do", "list"}});
        if (!list.is_object() || !list.contains("views")) return {};
        for (const auto& view : list["views"])
            if (view.value("origin", "") == "vorn://app/index.html") return view["shown"].get<std::vector<std::string>>();
        return {};
    }
    bool shows(const std::string& line) const {
        auto lines = viewerLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string screenshot() const {
        json shot = driver({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (!shot.is_object() || !shot.contains("files") || shot["files"].empty()) return {};
        return readWholeFile(shot["files"][0].get<std::string>()).value_or("");
    }
};

test::ProgramResult vornHelper(const std::vector<std::string>& args) { return test::run_program(helper, args, {}); }

TEST(DocumentViewerEndToEnd, ShowRendersAndAnEditRepaints) {
    ViewerDesk desk;
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    const std::string doc = desk.home / "fixture.md";
    std::ofstream(doc) << "# Rendered Heading\n\nFirst paragraph.\n";
    auto shown = vornHelper({"show", doc});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    ASSERT_TRUE(test::eventually([&] { return desk.shows("# Rendered Heading"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    const std::string before = desk.screenshot();
    ASSERT_FALSE(before.empty());

    std::ofstream(doc, std::ios::app) << "\n## Added Later\n";
    ASSERT_TRUE(test::eventually([&] { return desk.shows("## Added Later"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    EXPECT_NE(desk.screenshot(), before) << "the edit shows on the desk";

    const std::string fifo = desk.home / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto refused = vornHelper({"show", fifo});
    EXPECT_NE(refused.code, 0) << "a FIFO is refused, not waited on";
    EXPECT_NE((refused.out + refused.err).find("could not read pipe"), std::string::npos) << refused.out << refused.err;

    // A name of its own beside the home, so nothing else on the machine can be mistaken for an escape.
    const std::string outside = Paths::fileName(desk.home.path()) + "-escaped";
    auto escape = vornHelper({"files", "new", desk.home.path(), "md", "--name", "../" + outside});
    EXPECT_NE(escape.code, 0);
    EXPECT_FALSE(test::eventually([&] {
        const std::string beside = Paths::parent(desk.home.path()) + "/" + outside;
        return ::access(beside.c_str(), F_OK) == 0 || ::access((beside + ".md").c_str(), F_OK) == 0;
    }, 0.2));
}

}  // namespace
}  // namespace vorn
