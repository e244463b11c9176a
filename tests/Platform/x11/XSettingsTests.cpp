/*
 * Builds XSETTINGS properties byte by byte and checks what the parser reads from them. A small
 * writer appends records to a body and counts them, and puts the header in front only when the
 * bytes are asked for, so the count always matches the records added. The tests read whole
 * properties in both byte orders, then damaged ones, where the settings before the damage must be
 * kept.
 */
#include "Platform/x11/XSettings.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

// Settings records as a settings manager writes them, in either byte order.
class Records {
public:
    explicit Records(bool big) : big_(big) {}
    Records& integer(const std::string& name, int32_t v) {
        head(0, name);
        card(uint32_t(v), 4);
        return *this;
    }
    Records& text(const std::string& name, const std::string& v) {
        head(1, name);
        card(uint32_t(v.size()), 4);
        padded(v);
        return *this;
    }
    // Four 16-bit channels in place of one 32-bit value; the second, 0x8000, is the one the test
    // reads back as green.
    Records& colour(const std::string& name) {
        head(2, name);
        for (uint16_t c : {0xFFFF, 0x8000, 0x0000, 0xFFFF}) card(c, 2);
        return *this;
    }
    // Counts as one record whatever the bytes are, so a malformed one is still announced by the
    // header.
    Records& raw(const std::string& bytes) {
        body_ += bytes;
        ++count_;
        return *this;
    }
    std::string bytes() const {
        // A second writer lends its byte order to the header without touching this one's body, so
        // the method can stay const.
        Records header(big_);
        header.body_ += char(big_ ? 1 : 0);
        header.body_ += std::string(3, '\0');
        header.card(7, 4);
        header.card(count_, 4);
        return header.body_ + body_;
    }

private:
    void head(uint8_t type, const std::string& name) {
        body_ += char(type);
        body_ += '\0';
        card(uint32_t(name.size()), 2);
        padded(name);
        card(3, 4);  // last-change serial
        ++count_;
    }
    void padded(const std::string& s) {
        body_ += s;
        // The outer remainder turns a padding of four into none: one byte gets three zeros, eight
        // bytes get none.
        body_ += std::string((4 - s.size() % 4) % 4, '\0');
    }
    void card(uint32_t v, size_t width) {
        // For 147456, which is 0x00024000, big-endian gives 00 02 40 00 and little-endian 00 40 02
        // 00.
        for (size_t i = 0; i < width; ++i) body_ += char(big_ ? v >> (8 * (width - 1 - i)) : v >> (8 * i));
    }
    bool big_;
    uint32_t count_ = 0;
    std::string body_;
};

TEST(XSettings, EveryTypeIsReadInEitherByteOrder) {
    for (bool big : {false, true}) {
        auto s = XSettings::parse(Records(big)
                                      .integer("Gtk/EnableAnimations", 0)
                                      .text("Net/ThemeName", "Adwaita")
                                      .colour("Gtk/Colour")
                                      .integer("Xft/DPI", 147456)
                                      .bytes());
        EXPECT_EQ(s.serial, 7u) << big;
        EXPECT_EQ(s.integer("Xft/DPI"), 147456) << big;
        EXPECT_EQ(std::get<std::string>(s.values.at("Net/ThemeName")), "Adwaita") << big;
        EXPECT_EQ(std::get<XSettings::Colour>(s.values.at("Gtk/Colour")).green, 0x8000) << big;
        EXPECT_EQ(s.reduceMotion(), true) << big;
        EXPECT_FALSE(s.integer("Net/ThemeName")) << "a string is no integer";
    }
    EXPECT_EQ(XSettings::parse(Records(false).integer("Gtk/EnableAnimations", 1).bytes()).reduceMotion(), false);
    // Without the animation setting there is no answer at all, which differs from the "false"
    // above.
    EXPECT_FALSE(XSettings::parse(Records(false).text("Net/ThemeName", "x").bytes()).reduceMotion());
}

TEST(XSettings, ABrokenRecordEndsTheReadingWithWhatCameBefore) {
    const std::string good = Records(false).integer("Gtk/EnableAnimations", 0).bytes();
    struct Case {
        const char* what;
        std::string bytes;
        size_t kept;
    } cases[] = {
        {"nothing", "", 0},
        {"a header cut short", good.substr(0, 11), 0},
        {"a record cut short", good.substr(0, good.size() - 1), 0},
        {"an unknown type after a good record", Records(false).integer("A", 1).raw(std::string("\x07\0\0\0", 4)).integer("B", 2).bytes(), 1},
        {"a string longer than the property", Records(false).integer("A", 1).raw(std::string("\x01\0\x01\0Z\0\0\0\0\0\0\0\xff\xff\xff\x7f", 16)).bytes(), 1},
        {"more records counted than there are", good + "", 1},
    };
    // The last case: the count says two, one follows.
    std::string counted = good;
    // Offset 8 is the count's low byte, after the order byte, three zeros and the serial.
    counted[8] = 2;
    cases[5].bytes = counted;
    for (const auto& c : cases) EXPECT_EQ(XSettings::parse(c.bytes).values.size(), c.kept) << c.what;
}

}  // namespace
}  // namespace vorn::x11
