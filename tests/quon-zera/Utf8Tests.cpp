#include <gtest/gtest.h>

#include "quon-zera/Utf8.h"

namespace {

// Each maximal ill-formed subpart becomes one U+FFFD (the Unicode Standard's examples among them).
TEST(Utf8, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        std::string in;
        std::string out;  // '#' stands for U+FFFD
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xff\xff", "##"},
        {"\x80", "#"},
        {"\xc0\xaf", "##"},                    // overlong lead bytes are never valid
        {"\xe0\x80\xaf", "###"},               // overlong three-byte form
        {"\xed\xa0\x80", "###"},               // surrogate
        {"\xf4\x90\x80\x80", "####"},          // above U+10FFFF
        {"\xe2\x82" "a", "#a"},                // truncated sequence is one subpart
        {"\xf0\x9f\x98", "#"},
        {"\xf0\x9f\x98" "\xf0\x9f\x98\x80", "#\xf0\x9f\x98\x80"},
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a###b#c##d"},
        {"\xed\x9f\xbf\xee\x80\x80", "\xed\x9f\xbf\xee\x80\x80"},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (char ch : c.out) expected += ch == '#' ? std::string(quon::kReplacementCharacter) : std::string(1, ch);
        EXPECT_EQ(quon::utf8_lossy(c.in), expected);
        EXPECT_EQ(quon::is_valid_utf8(c.in), c.out.find('#') == std::string::npos);
    }
}

}  // namespace
