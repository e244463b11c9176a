#pragma once
// The transcript view of the agent tile: the colour and copy text of its items, its hover glow and
// the pointer leaving it.
#include <string>

#include "Platform/ui/View.h"
#include "Vorn/agenttile/HoverGlow.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn {

class MenuItem;

class StreamView : public View {
public:
    explicit StreamView(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    HoverGlow glow;
    bool overLink = false;

    static SRGBColour colour(const AgentStream::Item& item);
    static std::string text(const AgentStream::Item& item, bool withResult);
    // The copy menu items' action: a text represented by the item goes to the general pasteboard.
    static void copyText(const MenuItem& item);
    void mouseExited(const Event& e) override;
};

}  // namespace vorn
