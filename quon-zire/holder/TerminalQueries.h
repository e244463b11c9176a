#pragma once
// Terminal queries in a program's output: sequences that ask the terminal to answer with input
// (cursor position, device attributes, colours, modes, window size, version, capabilities).
#include <cstdint>
#include <span>
#include <vector>

namespace quon {

// `bytes` without the terminal queries in it. Output replayed to a new viewer goes through this: the
// viewer's terminal would answer a query made long ago, and the answer would reach the program as
// typed input. Everything else, also a sequence cut off at either end, is kept as it is.
std::vector<std::uint8_t> without_terminal_queries(std::span<const std::uint8_t> bytes);

}  // namespace quon
