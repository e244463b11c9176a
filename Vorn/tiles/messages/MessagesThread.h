#pragma once
// The open conversation: a scroll view around a one-column table whose rows are day dividers, the
// "NEW" divider and one bubble per message (row views reused by identifier, never selected), newest
// at the bottom, a short conversation sitting at the bottom under empty space (a top inset). A bubble holds the sender's
// name, a quote strip, attachment chips, the formatted text, a link card, the provider's buttons and
// the meta line, with reaction pills under it (the sender's disc beside it). Row heights are cached
// by everything that changes a bubble's size and dropped when the width changes. A click on a link,
// card, block or button opens it when released over it (see BubbleCell); on a quote strip it asks to
// jump to the quoted message; a double click on a bubble quotes it in the reply, and its menu
// reacts, while the conversation allows. Flipped.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/graphics/RichText.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"
#include "Vorn/tiles/messages/MessageText.h"
#include "VornCore/messages/BubbleLayout.h"
#include "VornCore/messages/MessagesDisplay.h"
#include "VornCore/messages/URLCard.h"

namespace vorn {

class Menu;
namespace BubbleCell {
struct Target;
}

class MessagesThread : public View, public TableViewDataSource {
public:
    using Message = MessagesProvider::Message;

    // Listens for link cards as they land: a bubble whose first link got one is laid out again.
    MessagesThread();
    ~MessagesThread() override;
    bool isFlipped() const override { return true; }

    std::vector<MessagesProvider::ThreadRow> items;
    int messageCount = 0;
    std::function<void(const std::string& messageID)> onQuoteTap;
    // Set while the open conversation takes reactions / quoted replies: the bubble's menu offers them.
    std::function<void(const Message&, const std::optional<std::string>& emoji)> onReact;
    std::function<void(const Message&)> onReplyTo;
    // What a bubble's action could not do (a file the desktop could not show), for the tile's note.
    std::function<void(const std::string& notice)> onNote;
    // The menu of a bubble: "Reply to this", one item per quick reaction (the message's own reaction
    // checked), "Remove my reaction" when one is mine; none when nothing is offered.
    std::shared_ptr<Menu> menuFor(const Message& message);
    // A right click on a picture or video block: "Copy Image" or "Copy Video" and "Show in Finder",
    // then the bubble's own items.
    std::shared_ptr<Menu> menuForEvent(const Event& e) override;
    static std::shared_ptr<Menu> blockMenu(const MessagesProvider::Media& media, const std::shared_ptr<Menu>& cell,
                                           std::function<void(const std::string& notice)> note = nullptr);
    // The record's file on the general pasteboard (a picture also as PNG); a beep without a file.
    static void copyMedia(const MessagesProvider::Media& media);
    // The link card of a message's first web address, when one has been fetched.
    std::function<std::optional<URLCard::Card>(const std::string& url)> cardFor;

    // Everything one bubble shows, measured and placed.
    struct Bubble {
        BubbleLayout::Layout frames;  // bubble, disc and pills in row coordinates
        std::shared_ptr<MessageText::Styled> text;
        std::shared_ptr<RichTextLayout> textLayout;
        std::string meta, quote;
        std::optional<MessagesProvider::Sender> sender;
        std::vector<std::string> chips;
        std::vector<MessagesProvider::Button> buttons;
        std::vector<MessagesProvider::Reaction> reactions;
        std::optional<URLCard::Card> card;
        std::shared_ptr<RichTextLayout> cardTitle;
        // The records behind `frames.media`, and which of them are picture or video blocks.
        std::vector<MessagesProvider::Media> media;
        std::vector<bool> blocks;
        bool outbound = false, failed = false;
    };
    // One laid-out row: where it sits in the table, its bubble (message rows) in table coordinates,
    // and the quote strip inside it.
    struct Placed {
        double y = 0, height = 0;
        CGRect bubble, quote;
        std::shared_ptr<Bubble> cell;
    };
    // Measures every row at the current width (heights come from the cache when nothing changed).
    void relayout();
    const std::vector<Placed>& placed() const { return placed_; }
    // The rows and the space above them.
    double contentHeight() const { return content_; }
    double measuredWidth() const { return measuredWidth_; }
    // The space above the rows of a conversation shorter than the view.
    double topInset() const { return scroll_->contentInsets().top; }
    // Brings the last row into view, now and once more on the next turn (rows laid out late).
    void scrollToLatest();
    bool atBottom() const;
    // Scrolls to the message; false when it is not shown.
    bool reveal(const std::string& messageID);
    // How far down the content (space above included) the view shows.
    double offset() const { return scroll_->contentOffset().y + topInset(); }
    const std::shared_ptr<ScrollView>& scroll() const { return scroll_; }
    const std::shared_ptr<TableView>& table() const { return table_; }
    // The row height of a message at the measured width, cached under its size key.
    double height(const Message& message);
    std::size_t cachedHeights() const { return heights_.size(); }

    // The bubble fill by direction: the ground blended towards the first accent (mine) or the band
    // (theirs, the alert colour during a red alert), less so in the cassette look.
    static Color fill(bool outbound);
    // The body as the bubble shows it: the formatted text and its attachment note, in the ink for
    // the bubble's fill.
    static MessageText::Styled text(const Message& message);
    // The meta line: the short time, and for mine the delivery state.
    static std::string meta(const Message& message, double now);
    // Measures and places one message in a row `width` wide.
    static Bubble bubble(const Message& message, double width, const std::optional<URLCard::Card>& card, double now);
    // Draws a bubble whose row starts at `top`; `imageReady` is called once a thumbnail that was not
    // decoded yet has been.
    static void drawBubble(GraphicsContext& ctx, const Bubble& b, double top, std::function<void()> imageReady = nullptr);
    // An image or video record with a local file: shown as a block, every other record as a chip.
    static bool isBlock(const MessagesProvider::Media& media);
    // One inbound bubble of `text` with `card`, 520 points wide, written as a PNG: (true, {"wrote",
    // "height"}) or (false, the reason).
    static std::pair<bool, nlohmann::json> renderSample(const std::string& text, const URLCard::Card& card,
                                                        const std::string& path, double scale = 2);

    void resizeSubviews(CGSize oldSize) override;
    // Clicks and menus of the row views, at their window points.
    void mouseDown(const Event& e) override;

    // The table's rows: one per item, as high as `height` says; none may be selected.
    int numberOfRows(TableView& table) override;
    std::shared_ptr<View> viewFor(TableView& table, int row) override;
    double heightOfRow(TableView& table, int row) override;
    bool shouldSelectRow(TableView&, int) override { return false; }
    // A thumbnail of the message was decoded: its row alone is shown again.
    void imageReady(const std::string& messageID);
    void mouseUp(const Event& e) override;
    // A click on a picture or video block or a web card acts even in an inactive window.
    bool acceptsFirstMouse(const Event* e) const override;
    void resetCursorRects() override;

private:
    std::optional<std::pair<size_t, BubbleCell::Target>> partAt(CGPoint contentPoint) const;
    // Where a single click went down on a clickable part, in content coordinates.
    std::optional<CGPoint> pressedAt_;
    std::optional<URLCard::Card> cardOf(const Message& message) const;
    void cardLanded(const std::string& link);
    NotificationCenter::Observation cardsLanded_;
    // Media copies arriving in a burst give one new layout.
    NotificationCenter::Observation mediaArrived_;
    uint64_t mediaRelayout_ = 0;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<TableView> table_;
    std::vector<Placed> placed_;
    std::map<std::string, double> heights_;
    double content_ = 0;
    double measuredWidth_ = -1;
    bool keepLatest_ = false;
    // A layout for landed cards is queued for the next turn.
    bool relayoutPending_ = false;
};

}  // namespace vorn
