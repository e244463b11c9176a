#pragma once
// The info cards as a part of the desk, made with the window manager: the one controller, made at
// the start with its providers and callbacks (each holding the manager weakly), the console slots
// and the feedback verbs reaching it through the interfaces they already speak, and the instrument
// cards following every metrics sample. The manager's `startCards` hook starts it. Main thread only.
#include <memory>

namespace vorn {

class InfoCards;
class WindowManager;

class DeskInfoCards {
public:
    explicit DeskInfoCards(WindowManager& wm) : wm(wm) {}
    DeskInfoCards(const DeskInfoCards&) = delete;
    DeskInfoCards& operator=(const DeskInfoCards&) = delete;

    // The desk the cards read and act on; it owns this part.
    WindowManager& wm;

    // The controller; none until the start.
    std::shared_ptr<InfoCards> cards;
    // Makes the controller when none is set and connects its providers and callbacks, the console
    // slots' cards and the feedback verbs' card (tests may have put recording ones in place).
    void start();
    // The instrument cards follow a metrics sample (nothing before the start).
    void tick();
};

}  // namespace vorn
