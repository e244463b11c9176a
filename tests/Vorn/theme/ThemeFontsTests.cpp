#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/FontLibrary.h"
#include "Vorn/theme/Theme.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(ThemeFonts, EveryNamedFaceResolvesToItself) {
    ASSERT_TRUE(FontLibrary::registerProjectFonts()) << FontLibrary::projectFontFolder();
    EXPECT_EQ(Theme::display(20).fontName(), "Antonio-Bold");
    EXPECT_EQ(Theme::legend(11).fontName(), "Michroma-Regular");
    EXPECT_EQ(Theme::buttonLegend(10).fontName(), "Orbitron-Black");
    EXPECT_EQ(Theme::segment(18).fontName(), "DSEG7Classic-Bold");
    for (const Font& f : {Theme::display(20), Theme::legend(11), Theme::buttonLegend(10)}) EXPECT_FALSE(f.isSubstitute());
    // Text is shaped in the face itself, not in a fall-back: Antonio's condensed digits are far
    // narrower than the system face's.
    double antonio = AttributedString("20450.12", TextAttributes(Theme::display(20))).width();
    double system = AttributedString("20450.12", TextAttributes(Font::system(20, Font::Weight::heavy))).width();
    EXPECT_LT(antonio, system * 0.75) << antonio << " against " << system;
}

// Fontconfig's set is fixed per process once used, so each font folder is tried in a fresh child.
void expectFacesWith(const std::vector<std::string>& keep, const std::string& display, const std::string& legend,
                     const std::string& button) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::TempDir dir("vorn-fonts");
            for (const auto& entry : std::filesystem::directory_iterator(FontLibrary::projectFontFolder()))
                for (const auto& k : keep)
                    if (entry.path().filename().string().rfind(k, 0) == 0)
                        std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
            ::setenv("VORN_FONT_DIR", dir.path().c_str(), 1);
            bool ok = Theme::display(20).fontName() == display && Theme::legend(11).fontName() == legend &&
                      Theme::buttonLegend(10).fontName() == button;
            std::fprintf(stderr, "display %s, legend %s, button %s\n", Theme::display(20).fontName().c_str(),
                         Theme::legend(11).fontName().c_str(), Theme::buttonLegend(10).fontName().c_str());
            std::error_code ec;
            std::filesystem::remove_all(dir.path(), ec);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThemeFonts, MissingFacesFallBackInOrder) {
    // Without Michroma the legends fall back to the display face, and so do the button legends.
    expectFacesWith({"antonio-"}, "Antonio-Bold", "Antonio-Bold", "Antonio-Bold");
    // Without Orbitron only the button legends fall back, to Michroma.
    expectFacesWith({"antonio-", "michroma-"}, "Antonio-Bold", "Michroma-Regular", "Michroma-Regular");
}

}  // namespace
}  // namespace vorn
