/*
 * Checks what the contrast command returns: which palettes its arguments choose, what the JSON in
 * `data` holds, and how findings become `ok` and `code`. Each test hands `ContrastAudit::cli` the
 * arguments, the current palette and the list of palettes. The built-in palettes serve the first
 * test, a palette made to fail the second, and an empty list the third.
 */
#include <gtest/gtest.h>

#include "VornCore/theme/ContrastReport.h"

namespace vorn {
namespace {

// One fill colour stands in for primary, band and alert, and the panel repeats the ground, so
// three colours settle the contrast. The accents keep their default value.
Palette flat(std::string name, SRGBColour fillColour, SRGBColour ground, SRGBColour text) {
    Palette p;
    p.name = std::move(name);
    p.ground = ground;
    p.text = text;
    p.panel = ground;
    p.primary = p.band = p.alert = fillColour;
    return p;
}

TEST(ContrastAuditCli, WhichPalettes) {
    const Palette& current = Palette::all()[2];
    struct Case {
        std::vector<std::string> args;
        bool all;
    };
    // Just the first argument is looked at, and its case matters: {"all", "more"} audits the whole
    // list, while {"ALL"} and {"x", "all"} fall back to the current palette.
    const Case cases[] = {{{}, false}, {{"all"}, true}, {{"ALL"}, false}, {{"all", "more"}, true}, {{"x", "all"}, false}};
    for (const auto& c : cases) {
        auto r = ContrastAudit::cli(c.args, current, Palette::all());
        EXPECT_EQ(r.data["schema"], "vorn.contrast.v1");
        if (c.all) {
            ASSERT_EQ(r.data["palettes"].size(), Palette::all().size());
            for (size_t i = 0; i < Palette::all().size(); ++i) EXPECT_EQ(r.data["palettes"][i], Palette::all()[i].name);
        } else {
            EXPECT_EQ(r.data["palettes"], nlohmann::json::array({current.name}));
            EXPECT_EQ(r.data["checked"], 42);
        }
        // The thresholds are written as doubles whatever the arguments.
        EXPECT_EQ(r.data["floor"].dump(), "3.0");
        EXPECT_EQ(r.data["aa"].dump(), "4.5");
        EXPECT_EQ(r.ok, r.data["findings"].empty());
        EXPECT_EQ(r.code, r.ok ? 0 : 3);
    }
}

TEST(ContrastAuditCli, FindingsFailWithCodeThree) {
    // Mid grey fills between a grey ground and a grey text: every fill is a finding.
    Palette weak = flat("Weak", SRGBColour::bytes(128, 128, 128), SRGBColour::bytes(110, 110, 110),
                        SRGBColour::bytes(150, 150, 150));
    // The list is empty here, yet the current palette is still audited. Fill 128 has a ratio of
    // about 1.29 to ground 110 and 1.34 to text 150, both far under the floor of 3.0.
    auto r = ContrastAudit::cli({}, weak, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 3);
    EXPECT_FALSE(r.data["findings"].empty());
    const auto& row = r.data["findings"][0];
    for (const char* key : {"palette", "fill", "hex", "ink", "ratio"}) EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_EQ(row["palette"], "Weak");
    // "min" is the smallest two-decimal ratio.
    double least = 100;
    // The start value of 100 lies above 21, the largest contrast ratio there can be, so the first
    // finding replaces it.
    for (const auto& f : r.data["findings"]) least = std::min(least, f["ratio"].get<double>());
    EXPECT_DOUBLE_EQ(r.data["min"].get<double>(), least);
}

TEST(ContrastAuditCli, NoPalettesGiveNoRowsAndMinZero) {
    // With "all" the current palette is not used as a substitute for an empty list, so nothing is
    // checked.
    auto none = ContrastAudit::cli({"all"}, Palette::all()[0], {});
    EXPECT_EQ(none.data["checked"], 0);
    EXPECT_EQ(none.data["min"], 0);
}

}  // namespace
}  // namespace vorn
