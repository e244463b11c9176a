/*
 * Runs the output through a state machine one byte at a time. State and payload outlive the call,
 * so a sequence cut between two reads is completed by the next scan. One scanner must therefore
 * see one stream, in order.
 */
#include "quon-zire/holder/OscScanner.h"

namespace quon {
namespace {
constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kEsc = 27;
}  // namespace

void OscScanner::append(std::uint8_t byte) {
    // A full payload stops growing but the states go on, so the end of an overlong sequence is
    // still found.
    if (payload_.size() < kMaxPayload) payload_.push_back(static_cast<char>(byte));
}

std::vector<TerminalSignal> OscScanner::scan(std::span<const std::uint8_t> bytes) {
    std::vector<TerminalSignal> found;
    for (std::uint8_t byte : bytes) {
        switch (state_) {
        case State::ground:
            if (byte == kBel) found.push_back(TerminalSignal::bell());
            else if (byte == kEsc) state_ = State::escape;
            break;
        case State::escape:
            if (byte == ']') {
                payload_.clear();
                state_ = State::osc;
            } else if (byte != kEsc) {
                // A repeated ESC keeps waiting instead, so ESC ESC "]" still opens a sequence.
                state_ = State::ground;
            }
            break;
        case State::osc:
            if (byte == kBel) {
                found.push_back(parse_osc_notification(payload_));
                state_ = State::ground;
            } else if (byte == kEsc) {
                state_ = State::osc_escape;
            } else {
                append(byte);
            }
            break;
        case State::osc_escape:
            if (byte == '\\') {
                found.push_back(parse_osc_notification(payload_));
                state_ = State::ground;
            } else {
                // The ESC held back was no terminator, so it joins the payload before the byte
                // that followed it.
                append(kEsc);
                append(byte);
                state_ = State::osc;
            }
            break;
        }
    }
    return found;
}

}  // namespace quon
