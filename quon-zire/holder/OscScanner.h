#pragma once
// Finds BELs and OSC sequences in terminal output, across reads.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quon-zera/TerminalSignal.h"

namespace quon {

class OscScanner {
public:
    // The longest OSC payload kept; later bytes of a longer payload are dropped.
    static constexpr std::size_t kMaxPayload = 4096;

    // Scans the next bytes of output and returns the signals they complete, in order: a bell for
    // each BEL outside an OSC, and the parsed payload of each OSC ended by BEL or ESC "\".
    std::vector<TerminalSignal> scan(std::span<const std::uint8_t> bytes);

private:
    enum class State : std::uint8_t { ground = 0, escape = 1, osc = 2, osc_escape = 3 };
    void append(std::uint8_t byte);

    State state_ = State::ground;
    std::string payload_;
};

}  // namespace quon
