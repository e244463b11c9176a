#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VornCore/layout/TitleFit.h"

namespace vorn {
namespace {

TEST(TitleFitTest, SizesTriedAndCuts) {
    std::vector<double> tried;
    auto wide = [&](const std::string& s, double size) {
        tried.push_back(size);
        return static_cast<double>(s.size()) * 100;
    };
    TitleFit::fit("TITLE", 50, 20, 14, 2, wide);
    EXPECT_EQ(std::vector<double>(tried.begin(), tried.begin() + 4), (std::vector<double>{20, 18, 16, 14}));
    EXPECT_EQ(tried[4], 14);  // the cut happens at the floor
    tried.clear();
    auto r = TitleFit::fit("TITLE", 50, 20, 14, 2.5, wide);
    EXPECT_EQ(r.size, 15);
    EXPECT_EQ(r.text, "");  // not even one character and the ellipsis fit

    auto perByte = [](const std::string& s, double) { return static_cast<double>(s.size()); };
    auto inkOnly = [](const std::string& s, double) {
        return static_cast<double>(s.size() - static_cast<size_t>(std::count(s.begin(), s.end(), ' ')));
    };
    // "AB  …" fits; the spaces left at the end are dropped without measuring again.
    EXPECT_EQ(TitleFit::fit("AB  CDEF", 5, 12, 10, 1, inkOnly), (TitleFit::Result{"AB\u2026", 10}));
    EXPECT_EQ(TitleFit::fit("ABC", 3, 12, 10, 1, perByte), (TitleFit::Result{"ABC", 12}));
    EXPECT_EQ(TitleFit::fit("ABC", 0, 12, 10, 1, perByte), (TitleFit::Result{"", 12}));
    EXPECT_EQ(TitleFit::fit("", 30, 12, 10, 1, perByte), (TitleFit::Result{"", 12}));
    EXPECT_EQ(TitleFit::fit("ABC", 2, 12, 10, 0, perByte).size, 12);  // a zero step never loops
}

}  // namespace
}  // namespace vorn
