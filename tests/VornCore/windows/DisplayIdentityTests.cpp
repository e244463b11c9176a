/*
 * Checks the text keys by which displays are recognised. A single display gets the key of the
 * first rule its facts satisfy, from vendor, model and serial down to its ordinal in the list. A
 * whole list starts from those same keys and adds a numbered suffix where one repeats, so that the
 * keys within a list stay distinct.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornCore/windows/DisplayIdentity.h"

namespace vorn {
namespace {

// Facts are removed one after another from the same copy, so each step shows the next rule taking
// over and the order of the steps matters: serial, UUID, name, built-in, ordinal. A serial of 0 or
// of all ones counts as no serial. A missing display number overrides everything, so the last
// display gets its ordinal although its serial, UUID and name are all present.
TEST(DisplayIdentity, FirstRuleThatAppliesGivesTheKey) {
    DisplayFacts full{7, 1552, 41001, 12345, "37D8832A-2D66-02CA-B9F7-8F30A301B230", "LG UltraFine", true};
    EXPECT_EQ(DisplayIdentity::key(full, 0), "vms:1552:41001:12345");
    DisplayFacts noSerial = full;
    noSerial.serial = 0;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "uuid:37D8832A-2D66-02CA-B9F7-8F30A301B230");
    noSerial.serial = 0xFFFFFFFFu;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "uuid:37D8832A-2D66-02CA-B9F7-8F30A301B230");
    noSerial.uuid.reset();
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "name:LG UltraFine");
    noSerial.localizedName.clear();
    EXPECT_EQ(DisplayIdentity::key(noSerial, 0), "builtin");
    noSerial.builtin = false;
    EXPECT_EQ(DisplayIdentity::key(noSerial, 2), "ordinal:2");
    DisplayFacts unnumbered = full;
    unnumbered.displayNumber.reset();
    EXPECT_EQ(DisplayIdentity::key(unnumbered, 1), "ordinal:1");
}

// Has no UUID, so a monitor without a usable serial falls straight to its name.
DisplayFacts monitor(uint32_t number, uint32_t serial, std::string name = "DELL U2720Q") {
    return DisplayFacts{number, 4268, 41456, serial, std::nullopt, std::move(name), false};
}

DisplayFacts unnumbered() { return DisplayFacts{}; }

TEST(DisplayIdentity, WholeScreenListGetsDistinctKeys) {
    struct Case {
        const char* what;
        std::vector<DisplayFacts> screens;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases{
        {"no screens", {}, {}},
        {"distinct monitors keep their plain keys",
         {monitor(1, 11), monitor(2, 22)},
         {"vms:4268:41456:11", "vms:4268:41456:22"}},
        {"same non-zero serial: the first keeps the plain key",
         {monitor(1, 77), monitor(2, 77), monitor(3, 77)},
         {"vms:4268:41456:77", "vms:4268:41456:77:2", "vms:4268:41456:77:3"}},
        {"serial 0 and all ones fall back to the name, which repeats",
         {monitor(1, 0), monitor(2, 0xFFFFFFFFu)},
         {"name:DELL U2720Q", "name:DELL U2720Q:2"}},
        {"the repeat is counted per key, not per screen",
         {monitor(1, 5), monitor(2, 0), monitor(3, 5), monitor(4, 0)},
         {"vms:4268:41456:5", "name:DELL U2720Q", "vms:4268:41456:5:2", "name:DELL U2720Q:2"}},
        {"screens without a display number are told apart by their ordinals",
         {unnumbered(), unnumbered()},
         {"ordinal:0", "ordinal:1"}},
        {"a suffix never takes another screen's plain key (later screen)",
         {monitor(1, 0, "LG"), monitor(2, 0, "LG"), monitor(3, 0, "LG:2")},
         {"name:LG", "name:LG:3", "name:LG:2"}},
        {"a suffix never takes another screen's plain key (earlier screen)",
         {monitor(1, 0, "LG:2"), monitor(2, 0, "LG"), monitor(3, 0, "LG")},
         {"name:LG:2", "name:LG", "name:LG:3"}},
    };
    // Suffixes start at 2 and skip any key that another screen holds plainly, even one later in
    // the list. For LG, LG, LG:2 the second screen would become name:LG:2, but the third owns
    // that, so it becomes name:LG:3. The plain keys of the whole list must therefore be known
    // before a suffix is given out.
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayIdentity::keys(c.screens), c.want) << c.what;
    }
}

TEST(DisplayIdentity, ListKeysMatchSingleKeysWhenNothingRepeats) {
    // The configuration's profiles were written against the single-screen key; a list without
    // repeats must give exactly those keys, with the list index as ordinal.
    std::vector<DisplayFacts> screens{monitor(1, 9), unnumbered(), monitor(3, 0, "Studio Display"),
                                      DisplayFacts{4, 0, 0, 0, std::nullopt, "", true}};
    auto keys = DisplayIdentity::keys(screens);
    // Stops the test on a wrong size, since the loop indexes keys by the positions of screens.
    ASSERT_EQ(keys.size(), screens.size());
    for (size_t i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(keys[i], DisplayIdentity::key(screens[i], static_cast<int64_t>(i))) << i;
    }
}

}  // namespace
}  // namespace vorn
