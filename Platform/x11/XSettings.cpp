// XSETTINGS records: a header (byte order, serial, count), then each setting as its type, name,
// last-change serial and value, every field padded to four bytes, in the writer's byte order.
#include "Platform/x11/XSettings.h"

namespace vorn::x11 {

namespace {

// A cursor over the bytes. at_ never passes the end, so the size() - at_ in each check cannot
// wrap, and a failed read leaves the cursor where it was.
class Reader {
public:
    Reader(std::string_view bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

    bool skip(size_t n) {
        if (n > bytes_.size() - at_) return false;
        at_ += n;
        return true;
    }
    std::optional<uint32_t> card(size_t width) {
        if (width > bytes_.size() - at_) return std::nullopt;
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i) {
            const uint32_t byte = uint8_t(bytes_[at_ + i]);
            // The bytes 01 02 read with width 2 give 0x0102 in big-endian order and 0x0201 in
            // little-endian.
            v |= big_ ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
        }
        at_ += width;
        return v;
    }
    // `length` bytes of text, then padding to a multiple of four.
    std::optional<std::string> text(uint32_t length) {
        // A length of 5 takes 8 bytes, and the padding must be present too. Widening before the +
        // 3 keeps a length near the 32-bit limit from wrapping to a tiny one where size_t is 64
        // bits.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (padded > bytes_.size() - at_) return std::nullopt;
        std::string out(bytes_.substr(at_, length));
        at_ += padded;
        return out;
    }

private:
    std::string_view bytes_;
    bool big_;
    size_t at_ = 0;
};

}  // namespace

XSettings XSettings::parse(std::string_view bytes) {
    XSettings out;
    // The skip and the two unchecked dereferences below use exactly these 12 bytes.
    if (bytes.size() < 12) return out;
    Reader r(bytes, bytes[0] == 1);
    r.skip(4);
    out.serial = *r.card(4);
    const uint32_t count = *r.card(4);
    // The count comes from the data, so a read that runs out ends the loop early; settings already
    // stored are kept, and a repeated name takes its later value.
    for (uint32_t i = 0; i < count; ++i) {
        auto type = r.card(1);
        if (!type || !r.skip(1)) break;
        auto nameLength = r.card(2);
        if (!nameLength) break;
        auto name = r.text(*nameLength);
        if (!name || !r.card(4)) break;  // the setting's last-change serial
        if (*type == 0) {
            auto v = r.card(4);
            if (!v) break;
            out.values[*name] = int32_t(*v);
        } else if (*type == 1) {
            auto length = r.card(4);
            if (!length) break;
            auto v = r.text(*length);
            if (!v) break;
            out.values[*name] = std::move(*v);
        } else if (*type == 2) {
            Colour c;
            auto red = r.card(2), green = r.card(2), blue = r.card(2), alpha = r.card(2);
            // A failed read does not advance and all four have the same width, so once one fails
            // the rest do too; testing the last covers them all.
            if (!alpha) break;
            c.red = uint16_t(*red), c.green = uint16_t(*green), c.blue = uint16_t(*blue), c.alpha = uint16_t(*alpha);
            out.values[*name] = c;
        } else {
            break;  // an unknown type has a length nobody knows
        }
    }
    return out;
}

std::optional<int32_t> XSettings::integer(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    // A setting stored under another type counts as absent, with no conversion.
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> XSettings::text(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

// Zero gives true and any other integer false; an unset or non-integer setting gives none, so a
// caller can tell it from animations being on.
std::optional<bool> XSettings::reduceMotion() const {
    auto animations = integer("Gtk/EnableAnimations");
    if (!animations) return std::nullopt;
    return *animations == 0;
}

}  // namespace vorn::x11
