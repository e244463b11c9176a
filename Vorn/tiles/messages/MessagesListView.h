#pragma once
// The Messages tile's conversation list: one 56-point row per shown conversation (unread dot,
// avatar disc, name, age, preview with its source and group prefix, a highlight behind an unread
// name), or, while a search is active, the matching conversations and then the provider's message
// hits with the query's matches marked in the snippet. One row may be selected; a click selects
// its row and asks the tile to open it. Flipped.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

class MessagesTile;

class MessagesListView : public View {
public:
    static constexpr double rowHeight = 56;

    explicit MessagesListView(MessagesTile& tile) : tile_(&tile) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;
    void detach() { tile_ = nullptr; }

    struct Row {
        bool hit = false;
        std::string thread;     // the conversation it opens
        std::string messageID;  // a search hit: the message to reveal
        std::string title;      // conversation name, or the hit's "You → " title
        std::string preview;    // prefix and last preview, or the hit's snippet
        double ts = 0;
        bool unread = false;
        std::string initials;
        std::optional<std::string> colour, avatarPath, avatarID;
    };
    std::vector<Row> rows() const;
    int numberOfRows() const;

    // -1: no selection.
    int selectedRow() const { return selected_; }
    void selectRow(int row);
    void scrollRowToVisible(int row);
    double scrollOffset() const { return offset_; }

    std::function<void(int row)> onPick;

    // The unread highlight's opacity `seconds` into its pulse: 0.14 to 0.42 and back, 1.1 s each way,
    // eased; a steady 0.28 under Reduce Motion.
    static double unreadPulseOpacity(double seconds, bool reduceMotion);
    ~MessagesListView() override;

private:
    void drawThreadRow(GraphicsContext& ctx, const Row& r, double y, double W, double now);
    void drawHitRow(GraphicsContext& ctx, const Row& r, double y, double W, double now);
    MessagesTile* tile_;
    // The next frame of the unread pulse, while one is drawn.
    uint64_t pulseFrame_ = 0;
    double offset_ = 0;
    int selected_ = -1;
};

}  // namespace vorn
