#pragma once
// The control socket's event stream as values: the kinds a subscriber may ask for, the per-subscriber
// coalescer that keeps at most one event per key between two flushes, the outbox that numbers lines
// and bounds how many wait, and the writer of one line. No input or output; times are passed in.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn::EventStream {

inline constexpr int version = 1;
inline constexpr double window = 0.25;  // seconds between two flushes
inline constexpr size_t capacity = 256;  // lines an outbox holds before it overflows
// The kinds in the order the refusal text lists them.
inline constexpr std::string_view kinds[] = {"focus", "workspace", "windows", "title", "display", "mode"};

using Time = std::chrono::system_clock::time_point;
using Rows = std::vector<std::map<std::string, std::string>>;
using Value = std::variant<int64_t, bool, std::string, std::vector<int64_t>, Rows>;
using Data = std::map<std::string, Value>;

struct Event {
    std::string type;
    Data data;
    Event() = default;
    Event(std::string t, Data d) : type(std::move(t)), data(std::move(d)) {}
    bool operator==(const Event&) const = default;
};

nlohmann::json toJson(const Data& data);

// The result of reading an `--events` list.
struct Kinds {
    bool ok = true;
    std::set<std::string> accepted;    // when ok
    std::vector<std::string> unknown;  // when not ok: the names that are no kind, in order given
    bool operator==(const Kinds&) const = default;
};
Kinds parseKinds(const std::optional<std::string>& list);
// "focus,workspace,windows,title,display,mode"
std::string kindList();

// One event line without its line feed: compact, keys sorted at every depth. A value that cannot be
// written gives the fault line, numbered the same.
std::string line(const std::string& type, int64_t seq, Time at, const nlohmann::json& data);
// 2026-01-31T09:05:00.123Z
std::string stamp(Time at);

class Coalescer {
public:
    bool isEmpty() const { return order_.empty(); }
    void add(const Event& event);
    // The stored events in order of their keys' first arrival; empties the coalescer.
    std::vector<Event> flush();
    bool operator==(const Coalescer&) const = default;

private:
    std::vector<std::string> order_;
    std::map<std::string, Event> byKey_;
};

class Outbox {
public:
    using HelloProvider = std::function<std::string(int64_t seq)>;

    const std::vector<std::string>& pending() const { return pending_; }
    int64_t seq() const { return seq_; }
    int64_t overflows() const { return overflows_; }

    // Appends the lines; past `capacity` everything waiting is replaced by an "overflow" line
    // (numbered next) and a fresh hello (numbered after it).
    void enqueue(std::vector<std::string> lines, Time at, const HelloProvider& hello);
    // The "overflow" line for `dropped` lost lines and a fresh hello, numbered next; for losses found
    // after the lines left the outbox.
    std::vector<std::string> overflowLines(int64_t dropped, Time at, const HelloProvider& hello);
    int64_t next() { return ++seq_; }
    std::vector<std::string> drain();
    bool operator==(const Outbox&) const = default;

private:
    std::vector<std::string> pending_;
    int64_t seq_ = 0;
    int64_t overflows_ = 0;
};

}  // namespace vorn::EventStream
