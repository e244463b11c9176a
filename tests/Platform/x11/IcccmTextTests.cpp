/*
 * Feeds UTF-8 titles to IcccmText::fromUtf8 and checks both the encoding chosen and the exact
 * bytes produced.
 */
#include "Platform/x11/IcccmText.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

TEST(IcccmText, ATitleIsLatin1WhereItCanBeAndCompoundTextWhereNot) {
    struct Case {
        const char* what;
        std::string utf8;
        bool latin1;
        std::string bytes;
    };
    // Latin-1 shrinks C2 B7 to the single byte B7. Compound text keeps the UTF-8 as it is between
    // ESC % G and ESC % @. A dropped control does not force compound text.
    const Case cases[] = {
        {"plain ASCII", "xterm", true, "xterm"},
        {"a middle dot, one Latin-1 byte", "VORN\xC2\xB7" "CONSOLE", true, "VORN\xB7" "CONSOLE"},
        {"accents", "caf\xC3\xA9 \xC3\x9F", true, "caf\xE9 \xDF"},
        {"beyond Latin-1", "\xCE\xBE \xE2\x82\xAC", false, "\x1b%G\xCE\xBE \xE2\x82\xAC\x1b%@"},
        {"controls dropped", "a\tb\nc\x1b" "d\xC2\x85", true, "abcd"},
        {"broken UTF-8 stands as a replacement", "a\xFF" "b", false, "\x1b%Ga\xEF\xBF\xBD" "b\x1b%@"},
        {"empty", "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = IcccmText::fromUtf8(c.utf8);
        EXPECT_EQ(t.latin1, c.latin1);
        EXPECT_EQ(t.bytes, c.bytes);
    }
}

}  // namespace
}  // namespace vorn::x11
