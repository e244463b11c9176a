#pragma once
// Terminal escape sequences in text that is shown as text: command output and tool results carry the
// colour and cursor sequences their programs wrote for a terminal, which mean nothing in a label.
#include <string>
#include <string_view>

namespace vorn::TerminalEscapes {

// `text` without its escape sequences: control sequences (ESC [ … final byte), operating-system
// commands and other strings (ESC ] / P / X / ^ / _ … ended by BEL or ESC \), and two-byte escapes.
// An escape cut short at the end of the text is dropped with what follows it. Other bytes stay.
std::string stripped(std::string_view text);

}  // namespace vorn::TerminalEscapes
