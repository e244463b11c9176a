#pragma once
// The comms card: the agents waiting on the person, then the notifications routed here grouped by
// app (the first four of each), with pills to open an app, clear it, drop one notification or clear
// them all.
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn {

class InfoCards;

class CommsCard {
public:
    explicit CommsCard(InfoCards& cards) : cards_(cards) {}
    CommsCard(const CommsCard&) = delete;
    CommsCard& operator=(const CommsCard&) = delete;

    // Opens the card pulled out from `near`, or closes it when it is the one open.
    void toggle(const Rect& near);
    // The pills' actions; `tag` indexes the agents, `commsApps` or `commsIDs` of the card shown.
    void blockedOpen(int tag);
    void commsOpen(int tag);
    void commsClearApp(int tag);
    void commsDrop(int tag);
    void commsClearAll();

    // The apps and the notifications of the card shown, in the order of their pills' tags.
    std::vector<std::string> commsApps, commsIDs;

private:
    InfoCards& cards_;
};

}  // namespace vorn
