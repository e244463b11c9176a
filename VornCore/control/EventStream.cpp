/*
 * Takes a burst of changes down to numbered lines of JSON. A `Coalescer` merges events that share
 * a key until `flush` hands them out in order of first arrival; `line` writes one event, with its
 * data as `toJson` gives it, and an `Outbox` holds finished lines until `drain`. Sequence numbers
 * come from the outbox's `next`, which its overflow path uses too, so numbers must be taken in the
 * order the lines are to be read.
 */
#include "VornCore/control/EventStream.h"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vorn::EventStream {

namespace {

std::string trimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

bool isKind(std::string_view name) {
    return std::find(std::begin(kinds), std::end(kinds), name) != std::end(kinds);
}

// Types that describe a present state share one key each, so a later event takes the earlier one's
// place; titles are kept apart by window, as in "title:42". Another type gets the number of keys
// stored so far as its suffix, and since that number grows with each new key, two such events do
// not merge.
std::string keyOf(const Event& event, size_t slots) {
    const std::string& t = event.type;
    if (t == "focus" || t == "workspace" || t == "display" || t == "mode" || t == "windows") return t;
    if (t == "title") {
        auto it = event.data.find("window_id");
        if (it == event.data.end()) return "title:";
        if (auto n = std::get_if<int64_t>(&it->second)) return "title:" + std::to_string(*n);
        if (auto s = std::get_if<std::string>(&it->second)) return "title:" + *s;
        return "title:";
    }
    return t + ":" + std::to_string(slots);
}

// A missing key and a value that is no list of ids both count as no ids. The set also drops
// duplicates.
std::set<int64_t> idsOf(const Data& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end()) return {};
    if (auto list = std::get_if<std::vector<int64_t>>(&it->second)) return {list->begin(), list->end()};
    return {};
}

std::vector<int64_t> sorted(const std::set<int64_t>& s) { return {s.begin(), s.end()}; }

}  // namespace

nlohmann::json toJson(const Data& data) {
    auto out = nlohmann::json::object();
    for (const auto& entry : data) {
        std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    }
    return out;
}

Kinds parseKinds(const std::optional<std::string>& list) {
    Kinds out;
    if (!list || list->empty()) {
        for (auto k : kinds) out.accepted.insert(std::string(k));
        return out;
    }
    std::string_view rest = *list;
    std::vector<std::string> pieces;
    while (true) {
        size_t comma = rest.find(',');
        // Without a comma, `substr` up to `npos` takes all that is left, so the last piece needs
        // no case of its own. "focus, ,title" gives "focus" and "title".
        std::string piece = trimBlanks(rest.substr(0, comma));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    for (const auto& p : pieces)
        if (!isKind(p)) out.unknown.push_back(p);
    // One unknown name refuses the whole list, and `accepted` then stays empty.
    if (!out.unknown.empty()) {
        out.ok = false;
        return out;
    }
    out.accepted.insert(pieces.begin(), pieces.end());
    return out;
}

std::string kindList() {
    std::string out;
    for (auto k : kinds) {
        if (!out.empty()) out += ',';
        out += k;
    }
    return out;
}

std::string stamp(Time at) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    int64_t secs = ms / 1000;
    int64_t frac = ms % 1000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder: -1 ms gives
    // 0 seconds and -1, corrected here to -1 second and 999 ms, which prints as 23:59:59.999.
    if (frac < 0) {
        frac += 1000;
        secs -= 1;
    }
    std::time_t t = std::time_t(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
}

std::string line(const std::string& type, int64_t seq, Time at, const nlohmann::json& data) {
    // nlohmann's object keeps its keys sorted, at every depth.
    nlohmann::json object = {{"v", version}, {"type", type}, {"seq", seq}, {"at", stamp(at)},
                             {"data", data.is_object() ? data : nlohmann::json::object()}};
    try {
        // A title with broken UTF-8 still reads, as U+FFFD, instead of costing the whole line.
        return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        // Built from two numbers only, so no text in it can fail to be written. It keeps `seq`, so
        // the reader sees no gap in the numbering.
        return fmt::format("{{\"v\":{},\"type\":\"fault\",\"seq\":{}}}", version, seq);
    }
}

void Coalescer::add(const Event& event) {
    std::string key = keyOf(event, order_.size());
    auto found = byKey_.find(key);
    if (event.type == "windows" && found != byKey_.end()) {
        auto oldAdded = idsOf(found->second.data, "added");
        auto oldRemoved = idsOf(found->second.data, "removed");
        auto newAdded = idsOf(event.data, "added");
        auto newRemoved = idsOf(event.data, "removed");
        // Merges two window changes into their net effect. A window that came and went between
        // flushes leaves no trace: added {5}, then removed {5}, gives two empty lists, and the
        // event itself stays stored.
        std::set<int64_t> added = oldAdded;
        added.insert(newAdded.begin(), newAdded.end());
        for (auto id : newRemoved) added.erase(id);
        std::set<int64_t> removed = oldRemoved;
        for (auto id : newRemoved)
            if (!oldAdded.count(id)) removed.insert(id);
        // A window removed earlier and now back counts only as added: removed {7}, then added {7},
        // gives added {7} and removed {}.
        for (auto id : newAdded) removed.erase(id);
        found->second = Event("windows", {{"added", sorted(added)}, {"removed", sorted(removed)}});
        return;
    }
    // A key enters `order_` only once, so a replaced event keeps its first place. `flush` relies
    // on each key in `order_` having its event in `byKey_`.
    if (found == byKey_.end()) order_.push_back(key);
    byKey_[key] = event;
}

std::vector<Event> Coalescer::flush() {
    std::vector<Event> out;
    out.reserve(order_.size());
    for (const auto& key : order_) out.push_back(std::move(byKey_[key]));
    order_.clear();
    byKey_.clear();
    return out;
}

void Outbox::enqueue(std::vector<std::string> lines, Time at, const HelloProvider& hello) {
    for (auto& l : lines) pending_.push_back(std::move(l));
    // Exactly 256 lines still fit. With 250 waiting and 10 more, all 260 are dropped, the new ones
    // included, and two lines take their place.
    if (pending_.size() <= capacity) return;
    int64_t dropped = int64_t(pending_.size());
    pending_ = overflowLines(dropped, at, hello);
}

std::vector<std::string> Outbox::overflowLines(int64_t dropped, Time at, const HelloProvider& hello) {
    ++overflows_;
    std::vector<std::string> out;
    out.push_back(line("overflow", next(), at, nlohmann::json{{"dropped", dropped}}));
    // Numbered in a statement after the overflow line's, so the hello always has the higher
    // number.
    int64_t helloSeq = next();
    out.push_back(hello ? hello(helloSeq) : line("hello", helloSeq, at, nlohmann::json::object()));
    return out;
}

std::vector<std::string> Outbox::drain() {
    std::vector<std::string> out;
    out.swap(pending_);
    return out;
}

}  // namespace vorn::EventStream
