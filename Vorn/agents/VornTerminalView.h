#pragma once
// The terminal tile's terminal view: the emulator view with the Command-key shortcuts for copy,
// paste and select all handled by the view itself while it has the keyboard focus.
#include "Platform/ui/TerminalView.h"

namespace vorn {

class VornTerminalView : public TerminalView {
public:
    using TerminalView::TerminalView;
    // ⌘C copies the selection (a beep without one), ⌘V pastes into the session, ⌘A selects all;
    // other chords, and every chord while another view has the focus, go to the base class.
    bool performKeyEquivalent(const Event& e) override;
};

}  // namespace vorn
