#pragma once
// The info cards as a part of the desk, made with the window manager: the one controller, made at
// the start with its providers and callbacks (each holding the manager weakly), the console slots
// and the feedback verbs reaching it through the interfaces they already speak, and the instrument
// cards following every metrics sample, and the cards' handlers that act on the desk (a ZIP code
// saved, a comms item's application opened). The desk's services (`DeskServiceParts`) start it. Main thread
// only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {

struct CGRect;
class DeskComms;
class DeskCore;
class DeskUsage;
class FeedbackCards;
class InfoCards;
struct MachineReadings;

class DeskInfoCards {
public:
    explicit DeskInfoCards(DeskCore& wm) : wm(wm) {}
    DeskInfoCards(const DeskInfoCards&) = delete;
    DeskInfoCards& operator=(const DeskInfoCards&) = delete;

    // The desk the cards read and act on; it owns this part.
    DeskCore& wm;
    // The usage meters and the notification comms the cards show, parts of the same desk (set by
    // the desk's services when they are made; none: the cards show nothing of them).
    DeskUsage* usage = nullptr;
    DeskComms* comms = nullptr;
    // The machine's readings the CPU, memory and network cards show (none: empty readings).
    const MachineReadings* readings = nullptr;

    // The controller; none until the start.
    std::shared_ptr<InfoCards> cards;
    // Makes the controller when none is set and connects its providers and callbacks, the console
    // slots' cards and the feedback verbs' card (tests may have put recording ones in place).
    void start();
    // The instrument cards follow a metrics sample (nothing before the start).
    void tick();
    // The layout picker card at an anchor in screen coordinates (nothing before the start).
    void toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                       const std::optional<std::string>& current);

    // The feedback card the feedback verbs open: the info cards' own, put in place at the start
    // (tests may put a recording one in first); the cards are started for it on first use.
    std::shared_ptr<FeedbackCards> feedbackCards;
    FeedbackCards& feedbackCard();

    // A ZIP code typed on the setup card goes into the configuration file, and only when it was
    // saved does the weather follow; a comms item opens its application's window.
    void zipSaved(const std::string& code);
    void commsOpen(const std::string& appName);
    // The weather service reconfigured for a code and units (the desk's weather installs it).
    std::function<void(const std::string& zip, const std::string& units)> configureWeather;
};

}  // namespace vorn
