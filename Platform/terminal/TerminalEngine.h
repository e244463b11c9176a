#pragma once
// The libvterm objects behind a TerminalEmulator, shared by its source files only.
#include <vterm.h>

#include <memory>
#include <string>

#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/terminal/TerminalScreen.h"

namespace vorn {

struct TerminalEmulator::Engine {
    VTerm* vt = nullptr;
    VTermState* state = nullptr;
    std::unique_ptr<TerminalScreen> screen;
    ~Engine() {
        screen.reset();
        if (vt) vterm_free(vt);
    }
};

namespace TerminalText {
void appendUtf8(std::string& out, uint32_t c);
}

}  // namespace vorn
