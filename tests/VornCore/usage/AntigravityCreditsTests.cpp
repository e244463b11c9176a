// The Antigravity credit value: the protocol-buffer walker on messages built by a tiny encoder here,
// the layered credit unpacking, the status and its note, and the store's URI.
#include <gtest/gtest.h>

#include "VornCore/usage/AntigravityCredits.h"

namespace vorn {
namespace {

using namespace AntigravityCredits;

std::string varint(uint64_t v) {
    std::string out;
    do {
        unsigned char b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        out += char(b);
    } while (v);
    return out;
}
std::string vfield(int number, uint64_t value) { return varint(uint64_t(number) << 3) + varint(value); }
std::string lfield(int number, const std::string& bytes) {
    return varint((uint64_t(number) << 3) | 2) + varint(bytes.size()) + bytes;
}
std::string base64(const std::string& in) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (in.size() - i == 1) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
    } else if (in.size() - i == 2) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}
// One entry: name, and a row whose first length-delimited field is Base64 of the value message.
std::string entry(const std::string& name, const std::string& valueMessage) {
    return lfield(1, name) + lfield(2, lfield(3, base64(valueMessage)));
}
std::string store(const std::vector<std::string>& entries) {
    std::string top;
    for (const auto& e : entries) top += lfield(1, e);
    return base64(top);
}

TEST(AntigravityProtoWalker, FieldsAndMalformedInput) {
    auto fields = protoFields(vfield(1, 300) + lfield(2, "ab") + lfield(7, ""));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].number, 1);
    EXPECT_EQ(fields[0].varint, 300u);
    EXPECT_EQ(fields[1].fieldType, 2);
    EXPECT_EQ(fields[1].bytes, "ab");
    EXPECT_EQ(fields[2].bytes, "");
    struct Case {
        const char* what;
        std::string bytes;
        size_t count;
    };
    const Case cases[] = {
        {"type 5 ends the walk", vfield(1, 1) + varint((2 << 3) | 5) + "abcd" + vfield(3, 3), 1},
        {"length past the end", vfield(1, 1) + varint((2 << 3) | 2) + varint(10) + "abc", 1},
        {"hostile length near 2^64", vfield(1, 1) + varint((2 << 3) | 2) + varint(~0ull - 1) + "abc", 1},
        {"value varint missing", vfield(1, 1) + varint(3 << 3), 1},
        {"key cut inside a varint", vfield(1, 1) + std::string("\x80", 1), 1},
        {"ten continuation bytes", std::string(10, '\x80') + "\x01", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(protoFields(c.bytes).size(), c.count) << c.what;
}

TEST(AntigravityCreditUnpack, LayersAndRefusals) {
    auto credits = parseModelCredits(store({entry("availableCreditsSentinelKey", vfield(1, 250)),
                                            entry("minimumCreditAmountForUsageKey", vfield(4, 50)), entry("zero", lfield(1, "x")),
                                            entry("availableCreditsSentinelKey", vfield(1, 260))}));
    EXPECT_EQ(credits, (std::map<std::string, int64_t>{{"availableCreditsSentinelKey", 260},
                                                       {"minimumCreditAmountForUsageKey", 50},
                                                       {"zero", 0}}));
    EXPECT_TRUE(parseModelCredits(store({entry("a", vfield(1, 1))}) + "\n").empty()) << "a trailing line end";
    EXPECT_TRUE(parseModelCredits("not base64!").empty());
    EXPECT_EQ(parseModelCredits(store({entry("huge", vfield(1, ~0ull))}))["huge"], INT64_MAX);
    // An entry without a name, or with a row whose text is not Base64, is skipped.
    EXPECT_TRUE(parseModelCredits(store({lfield(2, lfield(3, base64(vfield(1, 1)))), lfield(1, "n") + lfield(2, lfield(3, "!!"))}))
                    .empty());
}

TEST(AntigravityCreditUnpack, StatusAndNote) {
    auto only = status(store({entry("availableCreditsSentinelKey", vfield(1, 250))}), 7200);
    ASSERT_TRUE(only.detected);
    ASSERT_EQ(only.windows.size(), 1u);
    EXPECT_EQ(only.windows[0].name, "CREDITS");
    EXPECT_EQ(only.windows[0].used, 250);
    EXPECT_EQ(only.windows[0].unit, "cr");
    EXPECT_EQ(only.windows[0].limit, std::nullopt);
    EXPECT_EQ(only.note, "overage balance \u00b7 2h ago \u00b7 per-model quota needs the IDE's language server");
    auto min = status(store({entry("availableCreditsSentinelKey", vfield(1, 1)), entry("minimumCreditAmountForUsageKey", vfield(1, 50))}),
                      std::nullopt);
    EXPECT_EQ(min.note, "overage balance, min 50 to spend \u00b7 per-model quota needs the IDE's language server");
    EXPECT_EQ(status(std::nullopt, 1).reason, "no modelCredits in Antigravity's state store");
    EXPECT_EQ(status(store({entry("other", vfield(1, 1))}), 1).reason, "modelCredits present but unreadable");
}

TEST(AntigravityCreditUnpack, StoreURIEscapesQueryCharacters) {
    EXPECT_EQ(storeURI("/home/a b/Antigravity IDE/state.vscdb", "?mode=ro"), "file:/home/a b/Antigravity IDE/state.vscdb?mode=ro");
    EXPECT_EQ(storeURI("/x?y#z%w", "?immutable=1"), "file:/x%3Fy%23z%25w?immutable=1");
}

}  // namespace
}  // namespace vorn
