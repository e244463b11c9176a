#pragma once
// The agent tile's side drawer of ideas: lists the ideas of the current tab's project (the ideas file
// and a snapshot of the sidecar), takes new ones in its jot field, and sends every change the user
// asks for — open, refine, hand, mark — through five callbacks its host binds to the idea store. It
// only reads and forwards. `thought render` draws one off screen. Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Menu.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"
#include "VornCore/ideas/IdeaSidecar.h"
#include "VornCore/ideas/Ideas.h"
#include "VornCore/ideas/ThoughtsDrawerRows.h"

namespace vorn {

class DrawerSwitch;
class ScrollView;
class Layer;

class ThoughtsDrawer : public View, public TableViewDataSource, public TextFieldDelegate, public MenuDelegate {
public:
    using Row = ThoughtsDrawerRows::Row;
    using Time = std::chrono::system_clock::time_point;

    explicit ThoughtsDrawer(CGRect frame = {});
    ~ThoughtsDrawer() override;
    bool isFlipped() const override { return true; }

    std::function<void(const std::string& path)> onOpen;
    std::function<void(const std::string& text)> onJot;
    std::function<void(int64_t id)> onRefine;
    std::function<void(int64_t id, const std::string& how)> onHand;
    std::function<void(int64_t id, Ideas::Status status)> onMark;
    // The tab a hand-off goes to, as shown ("—" without one); the host sets it before every refresh.
    std::string handTarget;
    std::optional<std::string> root;
    std::vector<Row> rows;
    bool showAll = false;
    std::string lastSig;

    std::shared_ptr<TextField> header;
    std::shared_ptr<DrawerSwitch> switcher;
    std::shared_ptr<TextField> sub;
    std::shared_ptr<TextField> jot;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<TableView> table;

    struct Pill {
        CGRect rect;
        std::string label;
        std::function<void(CGPoint topLeft)> action;
    };
    std::vector<Pill> pills;
    std::vector<std::shared_ptr<Layer>> pillLayers;
    double pillH = 24;
    ThoughtsDrawerRows::Counts counts;
    // The menu the HAND or ⋯ pill popped up last.
    std::shared_ptr<Menu> popped;
    // The wall clock for ages and text alphas (the main run loop's by default).
    std::function<Time()> now;

    // Rebuilds the list when the root, the ideas file's modification time, the store's version or
    // `showAll` changed since the last rebuild, or always when forced.
    void refresh(const std::optional<std::string>& root, const IdeaSidecar& sidecar, int version,
                 const std::function<bool(const std::string&)>& partnerLive, bool force);
    void retheme();
    void layout() override;
    void resizeSubviews(CGSize oldSize) override;
    // The header, the switch and the pills, then the counts line.
    void paint();
    void paintSub();

    std::optional<int64_t> selectedID() const;
    void openSelected();
    // "PICK A THOUGHT FIRST" in the counts line for 1.6 s.
    void flashNone();
    void handMenu(CGPoint at);
    // The idea menu for `id` (or for none: only the show and open-the-queue items).
    void fill(Menu& menu, std::optional<int64_t> id);

    // The table.
    int numberOfRows(TableView& table) override;
    std::shared_ptr<View> viewFor(TableView& table, int row) override;
    // The jot field: Return keeps a thought, Esc empties the field.
    bool doCommandBySelector(TextField& field, const std::string& selector) override;
    // The table's context menu.
    void menuNeedsUpdate(Menu& menu) override;
    // The pills.
    void mouseDown(const Event& e) override;

private:
    std::weak_ptr<ThoughtsDrawer> weakSelf();
    const Row* rowFor(int64_t id) const;
    uint64_t flashToken_ = 0;
};

// One idea's row: a glyph and the text over up to two lines, and the meta line under them.
class IdeaRowCell : public View {
public:
    IdeaRowCell();
    bool isFlipped() const override { return true; }
    AttributedString title;
    AttributedString meta;
    // The alpha the idea's text is drawn at.
    double textAlpha = 0.92;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
};

}  // namespace vorn
