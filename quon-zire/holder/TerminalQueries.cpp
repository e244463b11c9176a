#include "quon-zire/holder/TerminalQueries.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace quon {
namespace {

constexpr std::uint8_t kEscape = 0x1b;
constexpr std::uint8_t kBell = 0x07;

bool is_window_report_request(std::string_view params) {
    // CSI Ps t with Ps 11, 13 to 16, 18 to 21 asks for the window's state, position or size.
    std::string_view first = params.substr(0, params.find(';'));
    for (std::string_view asks : {"11", "13", "14", "15", "16", "18", "19", "20", "21"})
        if (first == asks) return true;
    return false;
}

// A control sequence (parameters, intermediates, final byte) that asks the terminal for an answer.
bool is_csi_query(std::string_view params, std::string_view intermediates, char final_byte) {
    char prefix = params.empty() ? '\0' : params.front();
    switch (final_byte) {
    case 'n': return intermediates.empty();  // device status: ready, cursor position
    case 'c':  // primary, secondary and tertiary device attributes
        return intermediates.empty() && (prefix == '\0' || prefix == '>' || prefix == '=' ||
                                         (prefix >= '0' && prefix <= '9'));
    case 't': return intermediates.empty() && is_window_report_request(params);
    case 'p': return intermediates == "$";                          // a mode's setting (DECRQM)
    case 'q': return intermediates.empty() && prefix == '>';        // the terminal's name and version
    case 'u': return intermediates.empty() && params == "?";        // the keyboard protocol in force
    default: return false;
    }
}

// An operating system command whose last field is "?" asks for a value: a colour (4, 10 to 19,
// 104…) or the clipboard (52).
bool is_osc_query(std::string_view body) { return body.size() >= 2 && body.ends_with(";?"); }

// A device control string that asks for a setting or a capability (DECRQSS, XTGETTCAP).
bool is_dcs_query(std::string_view body) { return body.starts_with("$q") || body.starts_with("+q"); }

std::string_view text_of(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to) {
    return {reinterpret_cast<const char*>(bytes.data()) + from, to - from};
}

// The end (one past the terminator) of the string that starts at `from`, ended by BEL (when
// `bel_ends`) or ESC '\'; none when the bytes end first.
std::optional<std::pair<std::size_t, std::size_t>> string_end(std::span<const std::uint8_t> bytes, std::size_t from,
                                                               bool bel_ends) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        if (bel_ends && bytes[i] == kBell) return std::pair{i, i + 1};
        if (bytes[i] == kEscape) {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\\') return std::pair{i, i + 2};
            if (i + 1 >= bytes.size()) return std::nullopt;
            return std::pair{i, i};  // another sequence begins: this string was cut short
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> without_terminal_queries(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t next = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), kEscape) - bytes.begin();
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                   bytes.begin() + static_cast<std::ptrdiff_t>(next));
        i = next;
        if (i >= bytes.size()) break;
        std::size_t end = i + 1;  // one past the sequence
        bool query = false;
        std::uint8_t introducer = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        if (introducer == '[') {
            std::size_t p = i + 2;
            while (p < bytes.size() && bytes[p] >= 0x30 && bytes[p] <= 0x3f) ++p;
            std::size_t q = p;
            while (q < bytes.size() && bytes[q] >= 0x20 && bytes[q] <= 0x2f) ++q;
            if (q < bytes.size() && bytes[q] >= 0x40 && bytes[q] <= 0x7e) {
                end = q + 1;
                query = is_csi_query(text_of(bytes, i + 2, p), text_of(bytes, p, q), static_cast<char>(bytes[q]));
            } else {
                end = q;  // cut off or malformed: kept as it is
            }
        } else if (introducer == ']' || introducer == 'P') {
            auto found = string_end(bytes, i + 2, introducer == ']');
            if (found) {
                end = found->second;
                auto body = text_of(bytes, i + 2, found->first);
                query = found->second > found->first && (introducer == ']' ? is_osc_query(body) : is_dcs_query(body));
            } else {
                end = bytes.size();
            }
        }
        if (!query)
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

}  // namespace quon
