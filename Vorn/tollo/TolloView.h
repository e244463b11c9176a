#pragma once
// The fleet-comms panel: the last radar read drawn in the console style, redrawn from scratch on
// every change. A header with the fleet's identity and freshness, the section rail, and a body that
// is either the read (readouts, satellites, a status line and the selected section's table) or,
// without a read, the hub's status (hailing, or why the hub cannot be reached and how to fix it).
// The window manager sets the read, the scanning flag, the failure and a drilled channel's detail,
// and answers the panel's callbacks (refresh, drill-in poll, open an envelope).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Vorn/tollo/TolloChannelBlock.h"
#include "Vorn/tollo/TolloNeedsBlock.h"
#include "Vorn/tollo/TolloScroll.h"
#include "Vorn/widgets/ConsolePanelView.h"
#include "VornCore/tollo/PanelRows.h"
#include "VornCore/tollo/PanelTexts.h"
#include "VornCore/tollo/Tollo.h"

namespace vorn {

class TolloView : public ConsolePanelView {
public:
    using Section = Tollo::Section;
    using Row = Tollo::Row;
    static std::string_view rawValue(Section section) { return Tollo::rawValue(section); }
    static std::optional<Section> sectionFromRaw(std::string_view raw) { return Tollo::sectionFromRaw(raw); }

    explicit TolloView(CGRect frame);

    std::shared_ptr<const Tollo::Snapshot> snapshot;
    const std::optional<Tollo::Failure>& failure() const { return failure_; }
    // Redraws when the failure differs from the one shown.
    void setFailure(std::optional<Tollo::Failure> failure);
    bool scanning() const { return scanning_; }
    // Redraws when the flag changes.
    void setScanning(bool on);
    Section section() const { return section_; }
    // Stores the section under "tollo.section"; another section drops the drill and redraws.
    void setSection(Section section);
    std::optional<std::string> drill;
    std::optional<Tollo::Channel> detail;

    std::function<void()> onRefresh;
    std::function<void(const std::string& channel)> onDrill;
    std::function<void(const std::string& channel, long long seq)> onEnvelope;

    // The lists' first rows and the list under the wheel.
    TolloScroll scroll;
    std::optional<std::string> copied;

    // Drills into one channel and asks for its recent envelopes.
    void openChannel(const std::string& channel);
    // Puts the text on the general pasteboard and shows it on the status line.
    void copy(const std::string& text);
    // Opens the fleet's web console, or one channel's page in it.
    void openWeb(const std::optional<std::string>& channel);

    // The blocks of the body; each draws at x, y, w (down to `floor`) and adds its click regions.
    double readouts(const Tollo::Snapshot& s, double x, double y, double w, bool across);
    double satellites(const Tollo::Snapshot& s, double x, double y, double w);
    void table(const Tollo::Snapshot& s, double x, double y, double w, double floor);
    // The scrolling list `key` of rows under column titles, `empty` said when it has none.
    void list(const std::string& key, const Tollo::Columns& columns, const std::vector<Row>& rows,
              const std::string& empty, double x, double y, double w, double floor);

    // A colour role in the theme's colours of the moment.
    static Color colour(Tollo::Role role);
    // The hub's web address: "tollo.web", else the build's.
    static std::string webBase();

    // The wheel scrolls the one scrolling list under the pointer.
    void scrollWheel(const Event& e) override;

    // The blocks drawn by components measure, read the clock and add click regions as the panel does.
    using ConsolePanelView::clockNow;
    using ConsolePanelView::measured;
    Action weakly(std::function<void(TolloView&)> action) { return weaklyAs<TolloView>(std::move(action)); }

private:
    void drawPanel(double W, double H) override;
    void clearLayers() override;
    Action rowAction(const Tollo::RowAction& action);
    void frame(double now);
    void rail(const Tollo::Snapshot* s, double W, double H);
    void hubBody(double cw);

    std::optional<Tollo::Failure> failure_;
    bool scanning_ = false;
    Section section_ = Section::channels;
    TolloNeedsBlock needsBlock_;
    TolloChannelBlock channelBlock_;
};

}  // namespace vorn
