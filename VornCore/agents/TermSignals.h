#pragma once
// Finds the signals a program addresses to the person at its terminal in the bytes it writes: the
// bell, and operating-system-command sequences, among them desktop notifications (codes 9, 99, 777).
// Keeps its place across chunks, so output can be fed in whatever pieces arrive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TermSignals {
public:
    enum class State { ground, esc, osc, oscEsc };

    struct Event {
        enum class Kind { notify, osc, bell };
        Kind kind = Kind::bell;
        int64_t code = 0;  // notify and osc; -1 for a sequence that does not begin with a number
        std::string text;  // notify only
        bool operator==(const Event&) const = default;

        static Event notify(int64_t code, std::string text) { return {Kind::notify, code, std::move(text)}; }
        static Event oscCode(int64_t code) { return {Kind::osc, code, {}}; }
        static Event bell() { return {Kind::bell, 0, {}}; }
    };

    // Text kept of one sequence; longer sequences are cut.
    static constexpr size_t kOscLimit = 4096;

    std::vector<Event> scan(const uint8_t* data, size_t size);
    std::vector<Event> scan(std::string_view bytes) {
        return scan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    State state() const { return s_; }
    const std::string& pending() const { return osc_; }

private:
    Event finish() const;

    State s_ = State::ground;
    std::string osc_;
};

}  // namespace vorn
