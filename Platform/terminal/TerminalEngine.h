#pragma once
// The libvterm objects behind a TerminalEmulator, shared by its source files only.
#include <vterm.h>

#include <string>

#include "Platform/terminal/TerminalEmulator.h"

namespace vorn {

struct TerminalEmulator::Engine {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermScreenCallbacks callbacks{};
    ~Engine() {
        if (vt) vterm_free(vt);
    }
};

namespace TerminalText {
void appendUtf8(std::string& out, uint32_t c);
}

}  // namespace vorn
