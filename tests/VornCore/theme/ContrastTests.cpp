#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/theme/Contrast.h"
#include "VornCore/theme/ContrastAudit.h"
#include "VornCore/theme/Ink.h"

namespace vorn {
namespace {

TEST(ContrastTest, LuminanceAndRatio) {
    EXPECT_DOUBLE_EQ(Contrast::luminance(0, 0, 0), 0);
    EXPECT_NEAR(Contrast::luminance(1, 1, 1), 1, 1e-12);
    // At the threshold the component is divided, not raised.
    EXPECT_DOUBLE_EQ(Contrast::luminance(0.04045, 0, 0), 0.2126 * 0.04045 / 12.92);
    EXPECT_NEAR(Contrast::luminance(0.5, 0.5, 0.5), 0.21404, 1e-5);
    EXPECT_DOUBLE_EQ(Contrast::ratio(1, 0), 21);
    EXPECT_DOUBLE_EQ(Contrast::ratio(0, 1), 21);
    EXPECT_DOUBLE_EQ(Contrast::ratio(0.3, 0.3), 1);
}

TEST(ContrastTest, PrefersDarkAtTheFloor) {
    // Fill 0.05 against the "dark" ink 0.4: exactly 4.5; the light ink would give 10.5, yet dark wins.
    EXPECT_EQ(Contrast::ratio(0.05, 0.4), 4.5);
    EXPECT_TRUE(Contrast::prefersDark(0.05, 0.4, 1, Contrast::aa));
    // Below the floor the larger ratio wins; equal ratios choose dark.
    EXPECT_FALSE(Contrast::prefersDark(0.1, 0, 1, Contrast::aa));
    EXPECT_TRUE(Contrast::prefersDark(0.5, 0.25, 0.75, 10));  // 0.55/0.3 = 1.833 vs 0.8/0.55 = 1.4545
    double mid = std::sqrt(1.05 * 0.05) - 0.05;                 // equal ratios to 0 and 1
    EXPECT_TRUE(Contrast::prefersDark(mid, 0, 1, 21));
}

TEST(ContrastTest, PickKeepsTheBestAboveTheFloor) {
    EXPECT_EQ(Contrast::pick(0, {}, 4.5), std::nullopt);
    EXPECT_EQ(Contrast::pick(0, {0.05, 0.1}, 4.5), std::nullopt);
    EXPECT_EQ(Contrast::pick(0, {0.05, 1, 0.5, 1}, 4.5), 1u);  // tie: the earlier index
    EXPECT_EQ(Contrast::pick(1, {0.5, 0, 0.2}, 1.5), 1u);
}

TEST(InkTest, PicksTheReadableInkAndLink) {
    const Palette coral = *Palette::find("Coral");
    EXPECT_EQ(Ink::on(coral, SRGBColour::white()), coral.ground);
    EXPECT_EQ(Ink::on(coral, SRGBColour::black()), coral.text);
    // On black, Coral's brightest accent (184, 192, 208) reads best.
    EXPECT_EQ(Ink::linkAccent(coral, SRGBColour::black()), 0u);
    // On mid grey no accent reaches AA.
    EXPECT_EQ(Ink::linkAccent(coral, SRGBColour::bytes(128, 128, 128)), std::nullopt);
}

TEST(ContrastAuditTest, FortyTwoRowsPerPaletteInFillOrder) {
    for (const auto& p : Palette::all()) {
        auto rows = ContrastAudit::audit(p);
        ASSERT_EQ(rows.size(), 42u) << p.name;
        EXPECT_EQ(rows[0].fill, "band");
        EXPECT_EQ(rows[5].fill, "accent0");
        EXPECT_EQ(rows[9].fill, "band·sheen-lift");
        EXPECT_EQ(rows[41].fill, "term-header-0.25");
    }
    auto coral = ContrastAudit::audit(*Palette::find("Coral"));
    EXPECT_EQ(coral[0].hex, "#9ea4bc");  // Coral's band 158, 164, 188
    EXPECT_EQ(coral[3].hex, "#ffb000");
    EXPECT_EQ(coral[3].ink, "dark");
    // Ratios are rounded to two decimals.
    for (const auto& row : coral) EXPECT_DOUBLE_EQ(row.ratio, std::round(row.ratio * 100) / 100);
}

TEST(ContrastAuditTest, LogLinesNameTheWeakFills) {
    for (const auto& p : Palette::all()) {
        auto lines = ContrastAudit::findingLines(p);
        ASSERT_FALSE(lines.empty());
        for (const auto& line : lines) EXPECT_EQ(line.text.rfind("contrast: " + p.name + " — ", 0), 0u);
        auto findings = ContrastAudit::findings(p);
        const auto& last = lines.back();
        if (findings.empty()) {
            EXPECT_FALSE(last.warning);
            EXPECT_NE(last.text.find("every inked fill clears 3.0:1"), std::string::npos);
        } else {
            EXPECT_TRUE(last.warning);
            EXPECT_NE(last.text.find(std::to_string(findings.size()) + " fill(s) under 3.0:1: "), std::string::npos);
        }
        if (lines.size() == 2) {
            EXPECT_NE(lines[0].text.find("fill(s) below AA 4.5:1 (best ink): "), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vorn
