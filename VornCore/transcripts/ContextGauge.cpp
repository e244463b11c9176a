/*
 * Measures how full a context window is from one reply's token counts. The tail reader walks a
 * transcript's lines from the newest back and hands each usage object to the counter, which sums
 * the input tokens and picks a window size. Two independent text helpers turn a folder into a slug
 * and a count into a short label.
 */
#include "VornCore/transcripts/ContextGauge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace U = UnicodeText;

double ContextGauge::fraction() const {
    if (window <= 0) return 0;
    return std::min(1.0, static_cast<double>(used) / static_cast<double>(window));
}

std::string ContextGauge::projectSlug(std::string_view cwd) {
    std::string out(cwd);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '/' && out[i] != '.') continue;
        // A "." or "/" that carries a combining mark is another character: keep it.
        std::size_t next = i + 1;
        // Character segmentation runs only when a non-ASCII byte follows, so plain paths stay
        // cheap: "/a.b/c" becomes "-a-b-c".
        if (next < out.size() && static_cast<unsigned char>(out[next]) >= 0x80 &&
            U::characterPrefix(std::string_view(out).substr(i), 1).size() > 1)
            continue;
        out[i] = '-';
    }
    return out;
}

std::optional<ContextGauge> ContextGauge::from(const Json& usage, std::optional<std::string_view> model) {
    auto count = [&](const char* key) -> std::int64_t {
        const Json* v = JsonPick::member(usage, key);
        if (!v || !v->is_number()) return 0;
        if (v->is_number_integer()) return v->get<std::int64_t>();
        if (v->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), INT64_MAX));
        double d = std::trunc(v->get<double>());
        // Casting a double beyond the 64-bit range is undefined, so such a count is taken as 0.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(d);
    };
    std::int64_t used = count("input_tokens") + count("cache_creation_input_tokens") + count("cache_read_input_tokens");
    if (used < 1) return std::nullopt;
    // More than 200000 tokens cannot fit the smaller window, so the count alone proves the larger
    // one: 250000 used gives a fraction of 0.25.
    bool known = (model && U::contains(*model, "[1m]")) || used > 200000;
    return ContextGauge{used, known ? 1000000 : 200000, known};
}

std::optional<ContextGauge> ContextGauge::fromTranscriptTail(std::string_view tail) {
    auto lines = U::split(tail, '\n', false);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // A cheap text test that spares most lines a full JSON parse.
        if (!U::contains(*it, "\"usage\"")) continue;
        auto d = JsonPick::parseObject(*it);
        if (!d) continue;
        const Json* message = JsonPick::object(*d, "message");
        const Json* usage = message ? JsonPick::object(*message, "usage") : nullptr;
        if (!usage) continue;
        const std::string* model = JsonPick::string(*message, "model");
        // A usage without input tokens gives nothing, and the search goes on to older lines.
        if (auto g = from(*usage, model ? std::optional<std::string_view>(*model) : std::nullopt)) return g;
    }
    return std::nullopt;
}

std::string ContextGauge::compact(std::int64_t count) {
    if (count >= 1000000) return fmt::format("{:.1f}M", static_cast<double>(count) / 1000000.0);
    // Whole thousands, rounded down: 1999 gives "1K".
    if (count >= 1000) return fmt::format("{}K", count / 1000);
    return std::to_string(count);
}

}  // namespace vorn
