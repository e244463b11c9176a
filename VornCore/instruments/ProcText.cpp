#include "VornCore/instruments/ProcText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>

namespace vorn::ProcText {

namespace {

// Calls `each` with every line (without its line end).
template <typename F>
void lines(std::string_view text, F&& each) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        each(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next blank-separated word of `line`, consumed from it; empty at the end.
std::string_view nextWord(std::string_view& line) {
    size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !isSpace(line[j])) ++j;
    std::string_view w = line.substr(i, j - i);
    line.remove_prefix(j);
    return w;
}

std::optional<uint64_t> unsignedNumber(std::string_view w) {
    if (w.empty()) return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || p != w.data() + w.size()) return std::nullopt;
    return v;
}

std::optional<double> decimal(std::string_view w) {
    if (w.empty() || w.size() > 32) return std::nullopt;
    std::string s(w);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::vector<CpuTicks> cpuTicks(std::string_view stat) {
    std::vector<CpuTicks> out;
    lines(stat, [&](std::string_view line) {
        std::string_view name = nextWord(line);
        if (name.size() < 4 || name.substr(0, 3) != "cpu") return;
        if (!unsignedNumber(name.substr(3))) return;
        // user nice system idle iowait irq softirq [steal guest guest_nice]
        uint64_t f[7] = {};
        for (int i = 0; i < 7; ++i) {
            auto v = unsignedNumber(nextWord(line));
            if (!v) {
                if (i < 4) return;  // a line without the four classic counters is no processor
                break;
            }
            f[i] = *v;
        }
        CpuTicks t{};
        t[tickUser] = f[0];
        t[tickNice] = f[1];
        t[tickSystem] = f[2] + f[5] + f[6];
        t[tickIdle] = f[3] + f[4];
        out.push_back(t);
    });
    return out;
}

namespace {

// Which of `keys` a line's key is; none when it is not among them.
std::optional<size_t> keyIndex(std::string_view key, std::span<const std::string_view> keys) {
    // The first character tells most of a file's keys from a wanted one without a compare call.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].size() == key.size() && !key.empty() && keys[i].front() == key.front() && keys[i] == key) return i;
    return std::nullopt;
}

// Whether a line's key is wanted: every key when no list is given.
bool wanted(std::string_view key, const std::span<const std::string_view>* keys) {
    return !keys || keyIndex(key, *keys).has_value();
}

// A "Key: value [kB]" line's key and value in bytes; none for a line of another shape.
std::optional<std::pair<std::string_view, uint64_t>> keyedLine(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view rest = line.substr(colon + 1);
    auto v = unsignedNumber(nextWord(rest));
    if (!v) return std::nullopt;
    std::string_view unit = nextWord(rest);
    uint64_t value = *v;
    if (unit == "kB") {
        if (value > UINT64_MAX / 1024) return std::nullopt;
        value *= 1024;
    }
    return std::pair{line.substr(0, colon), value};
}

Values keyed(std::string_view text, const std::span<const std::string_view>* keys) {
    Values out;
    lines(text, [&](std::string_view line) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || !wanted(line.substr(0, colon), keys)) return;
        if (auto entry = keyedLine(line)) out[std::string(entry->first)] = entry->second;
    });
    return out;
}

Values spaced(std::string_view text, const std::span<const std::string_view>* keys) {
    Values out;
    lines(text, [&](std::string_view line) {
        std::string_view key = nextWord(line);
        if (key.empty() || !wanted(key, keys)) return;
        auto v = unsignedNumber(nextWord(line));
        if (!v) return;
        out[std::string(key)] = *v;
    });
    return out;
}

}  // namespace

Values keyedValues(std::string_view text) { return keyed(text, nullptr); }

Values keyedValues(std::string_view text, std::span<const std::string_view> keys) {
    return keyed(text, &keys);
}

void keyedValuesInto(std::string_view text, std::span<const std::string_view> keys, Values& values) {
    // Each wanted key the text holds is marked; with as many marks as entries, every entry was
    // written by this text and none is left from an earlier one.
    uint64_t seen = 0;
    bool inPlace = keys.size() <= 64;
    if (inPlace)
        lines(text, [&](std::string_view line) {
            size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0) return;
            auto index = keyIndex(line.substr(0, colon), keys);
            if (!index) return;
            auto entry = keyedLine(line);
            if (!entry) return;
            seen |= uint64_t(1) << *index;
            if (auto it = values.find(entry->first); it != values.end()) it->second = entry->second;
            else values.emplace(std::string(entry->first), entry->second);
        });
    if (!inPlace || size_t(std::popcount(seen)) != values.size()) values = keyed(text, &keys);
}

Values spacedValues(std::string_view text) { return spaced(text, nullptr); }

Values spacedValues(std::string_view text, std::span<const std::string_view> keys) {
    return spaced(text, &keys);
}

Pressure pressure(std::string_view text) {
    Pressure out;
    lines(text, [&](std::string_view line) {
        std::string_view kind = nextWord(line);
        std::optional<double>* slot = kind == "some" ? &out.someAvg10 : kind == "full" ? &out.fullAvg10 : nullptr;
        if (!slot) return;
        for (std::string_view w = nextWord(line); !w.empty(); w = nextWord(line)) {
            if (w.substr(0, 6) != "avg10=") continue;
            auto v = decimal(w.substr(6));
            if (v && *v >= 0 && *v <= 100) *slot = *v;
        }
    });
    return out;
}

std::optional<NetCounters> netCounters(std::string_view netDev, std::string_view interfaceName) {
    std::optional<NetCounters> out;
    if (interfaceName.empty()) return out;
    lines(netDev, [&](std::string_view line) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = line.substr(0, colon);
        while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
        if (name != interfaceName) return;
        std::string_view rest = line.substr(colon + 1);
        // receive: bytes packets errs drop fifo frame compressed multicast; transmit: bytes …
        uint64_t f[9] = {};
        for (int i = 0; i < 9; ++i) {
            auto v = unsignedNumber(nextWord(rest));
            if (!v) return;
            f[i] = *v;
        }
        out = NetCounters{f[0], f[8]};  // the last matching line wins
    });
    return out;
}

std::string firstLine(std::string_view text) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

}  // namespace vorn::ProcText
