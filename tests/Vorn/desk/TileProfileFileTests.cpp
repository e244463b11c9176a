/*
 * Checks how a tile profile becomes JSON text and back, and how the store keeps such files in a
 * folder. One sample profile feeds all the tests: it is compared with a stored fixture, edited
 * member by member to find what the parser accepts, and saved, listed and read through the store.
 * The store builds on the same format, so a file the parser refuses cannot be read back, although
 * it may still be listed by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Vorn/desk/TileProfileStore.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// return. The default text is no JSON, which makes a file that can be listed but not read.
void touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

// The result must stay in step with the fixture `desk-state/profile.json`: a change to any value
// here changes the text and fails the golden comparison. The default name holds a slash to
// exercise the naming of files.
TileProfile sampleProfile(const std::string& name = "work/left") {
    TileProfile p;
    p.name = name;
    p.savedAt = *isoToReferenceSeconds("2026-01-31T09:05:00Z");
    auto term = std::make_shared<TileProfile::Node>();
    term->leaf = TileProfile::Leaf{"com.apple.Terminal", "Terminal", std::nullopt};
    term->ratio = 0.5;
    auto own = std::make_shared<TileProfile::Node>();
    // A leaf without a bundle, beside one that has it, so the round trip covers both forms.
    own->leaf = TileProfile::Leaf{std::nullopt, "VORN\u00B7DERODADODE", std::nullopt};
    own->ratio = 0.5;
    auto split = std::make_shared<TileProfile::Node>();
    split->ratio = 0.6;
    split->preserved = false;
    split->first = term;
    split->second = own;
    TileProfile::Display d;
    // Nine spaces with only the first filled in, so the round trip also covers spaces without a
    // tree.
    d.spaces.resize(9);
    d.spaces[0].tree = split;
    d.spaces[0].layout = "masterCenter";
    d.spaces[0].master.centre = {1};
    // The keys are text, and in text order "10" comes before "2".
    d.spaces[0].master.weights = {{"0", 1.25}, {"10", 1.0}, {"2", 0.75}};
    d.current = 0;
    p.displays["A-1"] = d;
    return p;
}

TEST(TileProfileFile, GoldenPrettyFileRoundTrips) {
    auto text = tileProfileFileText(sampleProfile());
    ASSERT_TRUE(text) << text.error();
    // A fixture that cannot be read turns into empty text and fails the comparison.
    EXPECT_EQ(*text, readWholeFile(std::string(VORN_FIXTURES_DIR) + "/desk-state/profile.json").value_or(""));
    auto back = parseTileProfileFile(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sampleProfile());
    EXPECT_EQ(referenceSecondsToIso(back->savedAt), "2026-01-31T09:05:00Z");
}

// The parser is lenient about what it does not need and strict about what it does. Extra members,
// another version number and an absent tree still read, while a missing required member or a value
// of the wrong type refuses the whole file.
TEST(TileProfileFile, MalformedFilesTable) {
    json good = json::parse(*tileProfileFileText(sampleProfile()));
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"as written", [](json&) {}, true},
        {"an extra member", [](json& j) { j["note"] = "x"; }, true},
        {"version 3", [](json& j) { j["version"] = 3; }, true},
        {"no tree", [](json& j) { j["displays"]["A-1"]["spaces"][0].erase("tree"); }, true},
        {"null bundle reads as none", [](json& j) { j["displays"]["A-1"]["spaces"][0]["tree"]["first"]["leaf"]["bundle"] = nullptr; }, true},
        {"weights key 007", [](json& j) { j["displays"]["A-1"]["spaces"][0]["master"]["weights"] = {{"007", 1}}; }, true},
        {"a title on a leaf", [](json& j) { j["displays"]["A-1"]["spaces"][0]["tree"]["first"]["leaf"]["title"] = "t"; }, true},
        {"no version", [](json& j) { j.erase("version"); }, false},
        {"numeric savedAt", [](json& j) { j["savedAt"] = 790000000; }, false},
        {"savedAt with a fraction", [](json& j) { j["savedAt"] = "2026-01-31T09:05:00.5Z"; }, false},
        {"current 1.5", [](json& j) { j["displays"]["A-1"]["current"] = 1.5; }, false},
        {"ratio as text", [](json& j) { j["displays"]["A-1"]["spaces"][0]["tree"]["ratio"] = "0.6"; }, false},
        {"leaf without app", [](json& j) { j["displays"]["A-1"]["spaces"][0]["tree"]["first"]["leaf"].erase("app"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so one edit cannot carry over into the next.
        json edited = good;
        c.edit(edited);
        EXPECT_EQ(bool(parseTileProfileFile(edited.dump(2))), c.reads);
    }
}

// The slash in a profile's name becomes a dash in the file name, so `work/left` lives in
// `work-left.json`. Either form finds it, and the name inside the profile keeps its slash.
TEST(TileProfileFile, StoreNamesListAndNonFiniteRefusal) {
    test::TempDir home;
    std::string dir = home / "layouts";
    EXPECT_TRUE(TileProfileStore::list(dir).empty());  // missing folder
    ASSERT_TRUE(TileProfileStore::save(sampleProfile("work/left"), dir));
    EXPECT_TRUE(std::ifstream(dir + "/work-left.json").good());
    touch(dir + "/x.JSON");
    touch(dir + "/noext");
    touch(dir + "/.x.json");
    touch(dir + "/QUICK.json");
    touch(dir + "/BEFORE-AGENT.json");
    touch(dir + "/alpha.json");
    // Names come in byte order: the dot, then capitals, then small letters. The ending is matched
    // by case, which drops `x.JSON`, and contents are not looked at, which is why `alpha` is
    // listed.
    EXPECT_EQ(TileProfileStore::list(dir),
              (std::vector<std::string>{".x", "BEFORE-AGENT", "QUICK", "alpha", "work-left"}));
    auto byName = TileProfileStore::read("work/left", dir);
    auto byFile = TileProfileStore::read("work-left", dir);
    ASSERT_TRUE(byName && byFile);
    EXPECT_EQ(byName->name, "work/left");
    EXPECT_EQ(*byName, *byFile);

    // Saving again replaces; a profile with a non-finite number is refused and the file stays.
    TileProfile changed = sampleProfile("work/left");
    changed.displays["A-1"].current = 4;
    ASSERT_TRUE(TileProfileStore::save(changed, dir));
    std::string before = readWholeFile(dir + "/work-left.json").value_or("");
    TileProfile bad = changed;
    // JSON has no way to write infinity, so the save has to fail, and it must do so before
    // touching the good file already there.
    bad.displays["A-1"].spaces[0].master.leftFrac = INFINITY;
    EXPECT_FALSE(TileProfileStore::save(bad, dir));
    EXPECT_EQ(readWholeFile(dir + "/work-left.json").value_or(""), before);
    EXPECT_EQ(TileProfileStore::read("work/left", dir)->displays["A-1"].current, 4);
    EXPECT_FALSE(TileProfileStore::read("alpha", dir));  // not a profile
}

}  // namespace
}  // namespace vorn
