#pragma once
// The open conversation: day labels, the new-messages divider and one bubble per message (sender,
// quote strip, text, attachment note, meta line with time and delivery, reaction pills), newest at
// the bottom, scrolled by the wheel. A click on a quote strip asks to jump to the quoted message; a
// double click on a bubble quotes it in the reply. Flipped.
#include <functional>
#include <string>
#include <vector>

#include "Platform/ui/View.h"
#include "VornCore/messages/MessagesDisplay.h"

namespace vorn {

class MessagesThread : public View {
public:
    MessagesThread() = default;
    bool isFlipped() const override { return true; }

    std::vector<MessagesProvider::ThreadRow> items;
    int messageCount = 0;
    bool veiled = false;
    std::function<void(const std::string& messageID)> onQuoteTap;
    std::function<void(const MessagesProvider::Message&)> onReply;

    // One laid-out row: where it sits, its bubble (message rows), and the quote strip inside it.
    struct Placed {
        double y = 0, height = 0;
        CGRect bubble, quote;
        double textHeight = 0;
    };
    // Measures every row at the current width.
    void relayout();
    const std::vector<Placed>& placed() const { return placed_; }
    double contentHeight() const { return content_; }
    double measuredWidth() const { return measuredWidth_; }
    void scrollToLatest();
    bool atBottom() const;
    // Scrolls to the message; false when it is not shown.
    bool reveal(const std::string& messageID);
    double offset() const { return offset_; }

    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;

private:
    std::vector<Placed> placed_;
    double content_ = 0;
    double offset_ = 0;
    double measuredWidth_ = 0;
};

}  // namespace vorn
