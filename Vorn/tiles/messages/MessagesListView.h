#pragma once
// The Messages tile's conversation list: one 56-point row per shown conversation (avatar disc,
// name, preview, age, unread mark), or, while a search is active, the matching conversations and the
// provider's message hits. A click opens the row's conversation. Flipped.
#include <functional>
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
        std::string thread;     // the conversation it opens
        std::string messageID;  // a search hit: the message to reveal
        std::string title, detail;
        double ts = 0;
        bool unread = false, selected = false;
        std::string initials;
        std::string colour;  // "#RRGGBB" or empty
    };
    std::vector<Row> rows() const;

    std::function<void(const std::string& thread)> onPick;
    bool veiled = false;

private:
    MessagesTile* tile_;
    double offset_ = 0;
};

}  // namespace vorn
