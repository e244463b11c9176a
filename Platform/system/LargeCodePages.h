#pragma once
// The program's machine code on 2 MB pages. A desk at rest wakes about once a second and runs a little
// of a great deal of code; every 4 KB page of it that the wake touches costs an address translation,
// and on a virtual machine that translates through its host's tables each one is dear: there the
// translations were most of what the desk spent at rest. Held on 2 MB pages the same code takes a
// handful. The program is linked with its segments on 2 MB boundaries in the file as in memory
// (`-z max-page-size=0x200000`), which is what lets the kernel map a program file's pages that way.
#include <string>

namespace vorn::LargeCodePages {

// Asks the kernel to hold the executable's code on 2 MB pages: marks it for them and collapses it at
// once where the kernel can (Linux 6.1 and later, with large pages for read-only files); a kernel that
// cannot leaves it as it was, and the program runs the same either way. Returns a line for the log.
std::string adopt();

}  // namespace vorn::LargeCodePages
