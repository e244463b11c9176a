#pragma once
// The Messages tile's conversation list: a scroll view around a one-column table with one 56-point
// row view per shown conversation (unread dot, avatar disc, name, age, preview with its source and
// group prefix, a highlight behind an unread name), or, while a search is active, the matching
// conversations and then the provider's message hits with the query's matches marked in the
// snippet. Row views are reused by identifier. One row may be selected; a click selects its row and
// asks the tile to open it. Flipped.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TableView.h"

namespace vorn {

class MessagesTile;

class MessagesListView : public ScrollView, public TableViewDataSource {
public:
    static constexpr double rowHeight = 56;

    explicit MessagesListView(MessagesTile& tile);
    void resizeSubviews(CGSize oldSize) override;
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
    // Asks the tile again for every row; the selected row stays selected.
    void reloadData();

    // -1: no selection.
    int selectedRow() const { return table_->selectedRow(); }
    void selectRow(int row);
    void scrollRowToVisible(int row);
    double scrollOffset() const { return contentOffset().y; }
    const std::shared_ptr<TableView>& table() const { return table_; }

    std::function<void(int row)> onPick;

    // The unread highlight's opacity `seconds` into its pulse: 0.14 to 0.42 and back, 1.1 s each way,
    // eased; a steady 0.28 under Reduce Motion.
    static double unreadPulseOpacity(double seconds, bool reduceMotion);
    ~MessagesListView() override;

    // The table's rows.
    int numberOfRows(TableView& table) override;
    std::shared_ptr<View> viewFor(TableView& table, int row) override;
    // One row as its row view draws it, `W` wide, its top at `y`.
    void drawRow(GraphicsContext& ctx, const Row& r, int index, double y, double W);
    // An unread name is showing: its highlight is drawn again on the pulse's next frame.
    void pulse();

private:
    void drawThreadRow(GraphicsContext& ctx, const Row& r, double y, double W, double now);
    void drawHitRow(GraphicsContext& ctx, const Row& r, double y, double W, double now);
    MessagesTile* tile_;
    std::shared_ptr<TableView> table_;
    // The rows the table shows, as asked at the last reload.
    std::vector<Row> shownRows_;
    // The next frame of the unread pulse, while one is drawn.
    uint64_t pulseFrame_ = 0;
};

}  // namespace vorn
