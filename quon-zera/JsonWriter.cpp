/*
 * Turns a JSON value into compact text by recursive descent, appending to the caller's string as
 * it goes. write_json starts write_value at depth 0; write_value picks a case by the value's type,
 * calls itself for elements and members, and hands strings and numbers to the smaller writers. A
 * false result travels straight up through the recursion and leaves half a text behind, which
 * write_json then cuts off.
 */
#include "quon-zera/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"

namespace quon {
namespace {

template <class Integer>
void write_integer(Integer value, std::string& out) {
    // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
    // characters, so 24 are enough and the error code of to_chars needs no check.
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), end);
}

void write_string(const std::string& text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            // A well-formed character is copied whole. An ill-formed step still covers at least
            // one byte, so the loop moves on, and `continue` skips the ++pos below, which counts a
            // single ASCII byte.
            const Utf8Step step = utf8_step(text, pos);
            if (step.valid) out.append(text, pos, step.length);
            else out.append(kReplacementCharacter);
            pos += step.length;
            continue;
        }
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case 0x08: out.append("\\b"); break;
        case 0x09: out.append("\\t"); break;
        case 0x0A: out.append("\\n"); break;
        case 0x0C: out.append("\\f"); break;
        case 0x0D: out.append("\\r"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0xF]);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
        ++pos;
    }
    out.push_back('"');
}

bool write_value(const nlohmann::json& value, std::string& out, std::size_t depth) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null: out.append("null"); return true;
    case Type::boolean: out.append(value.get<bool>() ? "true" : "false"); return true;
    case Type::number_integer: write_integer(value.get<std::int64_t>(), out); return true;
    case Type::number_unsigned: write_integer(value.get<std::uint64_t>(), out); return true;
    case Type::number_float: write_json_double(value.get<double>(), out); return true;
    case Type::string: write_string(value.get_ref<const std::string&>(), out); return true;
    case Type::array: {
        // `depth` counts the containers already open around this one. The outermost stands at 0
        // and the 128th level at 127; a 129th is refused even when empty, which also bounds the
        // recursion.
        if (depth >= kMaxJsonDepth) return false;
        out.push_back('[');
        bool first = true;
        for (const auto& item : value.get_ref<const nlohmann::json::array_t&>()) {
            if (!first) out.push_back(',');
            first = false;
            if (!write_value(item, out, depth + 1)) return false;
        }
        out.push_back(']');
        return true;
    }
    case Type::object: {
        if (depth >= kMaxJsonDepth) return false;
        out.push_back('{');
        bool first = true;
        // The object keeps its members ordered by key, byte by byte.
        for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
            if (!first) out.push_back(',');
            first = false;
            write_string(key, out);
            out.push_back(':');
            if (!write_value(member, out, depth + 1)) return false;
        }
        out.push_back('}');
        return true;
    }
    case Type::binary:
    case Type::discarded: return false;
    }
    return false;
}

}  // namespace

Result<void, std::string> write_json(const nlohmann::json& value, std::string& out) {
    const std::size_t mark = out.size();
    if (write_value(value, out, 0)) return {};
    // Drops what was written before the failure; text that stood in `out` before the call is kept.
    out.resize(mark);
    if (value.is_binary() || value.is_discarded()) return unexpected(std::string("value has no JSON form"));
    return unexpected("value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
}

void write_json_double(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    // The sign bit is tested instead of `value < 0` so that negative zero keeps its sign and gives
    // "-0.0". From here on only the magnitude matters.
    if (std::signbit(value)) out.push_back('-');
    value = std::fabs(value);
    if (value == 0.0) {
        out.append("0.0");
        return;
    }
    // Shortest round-trip digits in scientific form, "d.ddde+X"; value = digits * 10^(X - length + 1).
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific).ptr;
    std::string digits;
    const char* cursor = buffer.data();
    // Collects the digits without the point and stops at the 'e': "1.234e-03" gives "1234".
    for (; cursor != end && *cursor != 'e'; ++cursor) {
        if (*cursor != '.') digits.push_back(*cursor);
    }
    // atoi needs a terminated string. to_chars writes no terminator, but the buffer starts out
    // zeroed and the text is shorter than it, so a zero follows the exponent.
    const int exponent10 = std::atoi(cursor + 1);  // std::to_chars always writes an exponent here
    const int length = static_cast<int>(digits.size());
    const int k = exponent10 - length + 1;  // value = digits * 10^k
    const int kk = length + k;              // 10^(kk-1) <= value < 10^kk
    // Whole values: 1500 has digits "15" and exponent 3, so k = 2 and kk = 4, which gives "15",
    // two zeros and ".0". With k >= 0, kk is never less than the length, so the zero count cannot
    // go negative.
    if (k >= 0 && kk <= 16) {
        out.append(digits);
        out.append(static_cast<std::size_t>(kk - length), '0');
        out.append(".0");
    } else if (kk > 0 && kk <= 16) {
        // Here k is negative, so at least one digit is left after the point: 12.5 has digits "125"
        // and kk = 2, giving "12.5".
        out.append(digits, 0, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 0.001234 has digits "1234", exponent -3 and kk = -2, so two zeros follow the point. The
        // smallest power of ten laid out this way is 1e-5, with kk = -4.
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits);
    } else {
        // One digit stands before the point, and a lone digit gets no point: 1e16 gives "1e16",
        // and 1.5e-7 gives "1.5e-7". The exponent has no plus sign and no leading zeros.
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        write_integer(kk - 1, out);
    }
}

}  // namespace quon
