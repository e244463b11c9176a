/*
 * Tracks one deadline, which key presses set or clear and mouse releases can only bring forward.
 */
#include "VornCore/layout/CaptureWindow.h"

#include <algorithm>

namespace vorn {

const std::set<std::uint16_t>& CaptureWindow::captureKeys() {
    static const std::set<std::uint16_t> keys{20, 21, 22, 23};
    return keys;
}

bool CaptureWindow::isCaptureChord(std::uint16_t keyCode, bool command, bool shift, bool option) {
    return command && shift && !option && captureKeys().contains(keyCode);
}

void CaptureWindow::keyDown(std::uint16_t keyCode, bool command, bool shift, bool option, double at) {
    if (isCaptureChord(keyCode, command, shift, option)) {
        liveUntil = at + armFor;
        endsOnMouseUp = keyCode != toolbarKey;
    } else if (keyCode == escape) {
        liveUntil = 0;
    }
}

void CaptureWindow::mouseUp(double at) {
    // Armed at 100, the window runs to 220. A release at 110 cuts it to 111.5, and a second at 111
    // leaves it there because the minimum wins.
    if (endsOnMouseUp && at < liveUntil) liveUntil = std::min(at + tail, liveUntil);
}

}  // namespace vorn
