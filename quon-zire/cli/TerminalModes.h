#pragma once
// The user's terminal while `attach` holds it in raw mode. Its saved modes come back on every way
// out: the normal end, and any signal that would end the process.
namespace quon {

// Saves the modes of terminal `fd` and switches it to raw mode (no line editing, no echo, no signal
// keys, 8-bit bytes) at once. Installs handlers that put the saved modes back and write the reset
// sequences before a terminating signal ends the process. False when the terminal refused.
bool enter_raw_mode(int fd);

// Puts the saved modes back at once; nothing when none were saved. Safe in a signal handler.
void restore_terminal_modes();

// Writes the sequences that leave the alternate screen, show the cursor, stop mouse reporting and
// bracketed paste and reset the character attributes, to standard output. Safe in a signal handler.
void restore_terminal();

}  // namespace quon
