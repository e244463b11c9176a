// The ideas file and the sidecar on disk, in temporary project folders.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Platform/files/Paths.h"
#include "Vorn/thoughts/IdeaSidecarFile.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "tests/support/TestSupport.h"

using namespace vorn;
using vorn::test::TempDir;

namespace {

// Reads in binary so the tests compare exact bytes. A path that cannot be opened gives an empty
// string, the same as an empty file, so a test that must tell the two apart asks exists() as well.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes in place and bypasses Ideas::update, which makes it stand in for another program's edit.
// The parent folder must already be there: ofstream does not create it, and a failed open goes
// unreported.
void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// lstat does not follow links, so a dangling symlink still counts as an existing entry.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The hook is set through a static call and outlives the test, while its lambdas capture test
// locals by reference. Clearing it in a destructor also covers an ASSERT that returns early;
// otherwise a later update would call into a dead stack frame.
struct HookReset {
    ~HookReset() { Ideas::setUpdateHookForTesting(nullptr); }
};

}  // namespace

// Setting the status of an absent id changes nothing and returns false, which update hands back as
// its value, not as an error. The file is still created, holding a single newline for the empty
// document.
TEST(IdeasFile, UpdateWritesEvenAnUnchangedDocumentWhenThereIsNoFile) {
    TempDir dir;
    auto found = Ideas::update(dir.path(), [](Ideas::Doc& d) { return d.set(4, Ideas::Status::done); });
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(*found);
    EXPECT_EQ(slurp(Ideas::file(dir.path())), "\n");

    auto id = Ideas::update(dir.path(), [](Ideas::Doc& d) { return d.add("fix the tab order", "T"); });
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 1);
    EXPECT_EQ(slurp(Ideas::file(dir.path())), "## Inbox\n- [ ] fix the tab order  <!--id:1 ts:T-->\n");
    EXPECT_EQ(Ideas::load(dir.path()).idea(1)->text, "fix the tab order");
}

// A lone 0xE9 byte is not valid UTF-8. load answers with an empty document, so if update built on
// the same answer it would replace the user's notes with one new idea. update and promote must
// therefore fail and leave the bytes as they were.
TEST(IdeasFile, AFileThatCannotBeReadIsNeverWrittenOver) {
    TempDir dir;
    ASSERT_TRUE(Paths::makeDirectories(dir / ".drane"));
    const std::string latin1 = "## Inbox\n- [ ] caf\xE9  <!--id:1-->\n";
    put(Ideas::file(dir.path()), latin1);
    EXPECT_TRUE(Ideas::load(dir.path()).ideas.empty());
    auto jot = Ideas::update(dir.path(), [](Ideas::Doc& d) { return d.add("more", ""); });
    ASSERT_FALSE(jot);
    // The message has to carry both the path and the reason, so the user knows which file to
    // repair.
    EXPECT_NE(jot.error().find(Ideas::file(dir.path())), std::string::npos) << jot.error();
    EXPECT_NE(jot.error().find("UTF-8"), std::string::npos) << jot.error();
    EXPECT_FALSE(Ideas::promote(dir.path(), 1, "2026-01-02"));
    EXPECT_EQ(slurp(Ideas::file(dir.path())), latin1);

    TempDir other;
    ASSERT_TRUE(Paths::makeDirectories(Ideas::file(other.path())));  // a folder where the file should be
    EXPECT_FALSE(Ideas::update(other.path(), [](Ideas::Doc& d) { d.add("x", ""); }));
}

// On the first attempt "mine" would get id 2, but the hook has meanwhile appended "theirs" with
// that id. update notices the change, reads again and numbers from the new content: highest id 2,
// so "mine" becomes 3. Two hook calls mean two attempts.
TEST(IdeasFile, AChangeMadeBetweenReadAndRenameIsReadAgain) {
    TempDir dir;
    HookReset reset;
    ASSERT_TRUE(Ideas::update(dir.path(), [](Ideas::Doc& d) { d.add("first", ""); }));
    int calls = 0;
    Ideas::setUpdateHookForTesting([&](int attempt) {
        ++calls;
        if (attempt == 0)  // another editor adds a line of its own
            put(Ideas::file(dir.path()), slurp(Ideas::file(dir.path())) + "- [ ] theirs  <!--id:2-->\n");
    });
    auto id = Ideas::update(dir.path(), [](Ideas::Doc& d) { return d.add("mine", ""); });
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, 3);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(slurp(Ideas::file(dir.path())),
              "## Inbox\n- [ ] first  <!--id:1-->\n- [ ] theirs  <!--id:2-->\n- [ ] mine  <!--id:3-->\n");

    // The growing number makes the content differ at each attempt, so update runs out of tries and
    // reports an error instead of overwriting. The note lines are not ideas, hence the count stays
    // at 3.
    int n = 0;
    Ideas::setUpdateHookForTesting(
        [&](int) { put(Ideas::file(dir.path()), slurp(Ideas::file(dir.path())) + "note " + std::to_string(++n) + "\n"); });
    auto busy = Ideas::update(dir.path(), [](Ideas::Doc& d) { d.add("lost?", ""); });
    ASSERT_FALSE(busy);
    EXPECT_NE(busy.error().find("kept changing"), std::string::npos);
    EXPECT_EQ(Ideas::load(dir.path()).ideas.size(), 3u);
}

TEST(IdeasFile, Promoting) {
    TempDir dir;
    ASSERT_TRUE(Ideas::update(dir.path(), [](Ideas::Doc& d) {
        d.add("Faster drawer", "");
        d.add("Tab order", "");
    }));
    auto first = Ideas::promote(dir.path(), 1, "2026-01-02");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (Ideas::PromoteResult{Ideas::PromoteResult::Kind::promoted, "specs/1-faster-drawer.md"}));
    EXPECT_EQ(slurp(dir / ".drane/specs/1-faster-drawer.md"), Ideas::scaffold(1, "Faster drawer", "2026-01-02"));
    // A second promotion with a later date reports the existing spec as already promoted.
    EXPECT_EQ(*Ideas::promote(dir.path(), 1, "2026-01-03"),
              (Ideas::PromoteResult{Ideas::PromoteResult::Kind::already, "specs/1-faster-drawer.md"}));
    // An unknown id is a normal result with default fields, not an error, which is why the result
    // can be dereferenced.
    EXPECT_EQ(*Ideas::promote(dir.path(), 9, "2026-01-03"), Ideas::PromoteResult{});

    // A spec file already at the target path is adopted: the idea is linked to it and marked
    // promoted, but the scaffold must not replace the handwritten text.
    put(dir / ".drane/specs/2-tab-order.md", "worked on by hand\n");
    EXPECT_EQ(*Ideas::promote(dir.path(), 2, "2026-01-03"),
              (Ideas::PromoteResult{Ideas::PromoteResult::Kind::promoted, "specs/2-tab-order.md"}));
    EXPECT_EQ(slurp(dir / ".drane/specs/2-tab-order.md"), "worked on by hand\n");
    EXPECT_EQ(slurp(Ideas::file(dir.path())),
              "## Promoted\n- [x] Faster drawer  <!--id:1 spec:specs/1-faster-drawer.md-->\n"
              "- [x] Tab order  <!--id:2 spec:specs/2-tab-order.md-->\n");
}

// The root is the nearest folder, starting with the given one, that holds a marker entry; with no
// marker found the folder itself is the answer. Paths are cleaned by their text: app/tool/x does
// not exist, yet app/tool/./x/.. still resolves to app/tool.
TEST(IdeasFile, ProjectRoots) {
    TempDir dir;
    ASSERT_TRUE(Paths::makeDirectories(dir / "app/.git"));
    ASSERT_TRUE(Paths::makeDirectories(dir / "app/src/deep"));
    ASSERT_TRUE(Paths::makeDirectories(dir / "app/tool/.drane"));
    ASSERT_TRUE(Paths::makeDirectories(dir / "loose/a"));
    ASSERT_EQ(::symlink("nowhere", (dir / "app/src/deep/.vell").c_str()), 0);  // any kind of entry counts
    const struct {
        std::string in, root;
    } cases[] = {
        {dir / "app/src", dir / "app"},
        {dir / "app/src/deep", dir / "app/src/deep"},
        {dir / "app/tool/./x/..", dir / "app/tool"},
        {dir / "app//src/../", dir / "app"},
        {dir / "loose/a", dir / "loose/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ideas::projectRoot(c.in), c.root) << c.in;
    EXPECT_EQ(Ideas::projectRoot("/"), "/");
    EXPECT_EQ(Ideas::projectRoot("/.."), "/");
}

// The parent folder Vorn is not made by the test, so save has to create it. Loading a missing file
// gives an empty sidecar and must not create one.
TEST(IdeaSidecarFile, SavesLoadsAndSetsAsideWhatItCannotRead) {
    TempDir dir;
    const std::string path = dir / "Vorn/thoughts.json";
    EXPECT_TRUE(IdeaSidecarFile::load(path).entries.empty());
    EXPECT_FALSE(exists(path));

    IdeaSidecar sidecar;
    sidecar.entry("/src/app#7").partner = "abc";
    IdeaSidecarFile::save(sidecar, path);
    EXPECT_EQ(IdeaSidecarFile::load(path), sidecar);

    // Cut-off JSON loads as empty, and the file is moved to .bad, so the next save cannot destroy
    // what was in it.
    put(path, "{\"entries\": ");
    EXPECT_TRUE(IdeaSidecarFile::load(path).entries.empty());
    EXPECT_EQ(slurp(path + ".bad"), "{\"entries\": ");
    EXPECT_FALSE(exists(path));
    // An array is valid JSON but the wrong shape, so it is set aside too. As .bad is taken, the
    // name becomes .bad.1 and the earlier copy survives.
    put(path, "[]");
    IdeaSidecarFile::load(path);
    EXPECT_EQ(slurp(path + ".bad.1"), "[]");
    EXPECT_EQ(slurp(path + ".bad"), "{\"entries\": ");
}
