#pragma once
// The frame behind a terminal tile, and behind an agent tile in its light form. The terminal form
// draws a 28-point console bar with an elbow down the left edge (crew, state word in the state's
// colour, command line, memory and context gauges with a fill bar) and the state column: one cell
// per recorded state, newest at the top, the waiting state blinking. The light form draws the
// current skin's header with the tile's title and gauges, an optional cap button, and lays out the
// status meter down the left edge. The view fades softly when what it shows changes. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/ui/View.h"

namespace vorn {

class StatusMeter;

class TermFrameView : public View {
public:
    // The colour of a state word in the current palette.
    static Color colour(const std::string& state);

    explicit TermFrameView(CGRect frame = {});
    ~TermFrameView() override;

    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void layout() override;
    void mouseDown(const Event& e) override;
    void resetCursorRects() override;

    const std::string& crew() const { return crew_; }
    void setCrew(const std::string& crew);
    const std::string& state() const { return state_; }
    // Fades when the word changes; always redraws and re-arms the waiting blink.
    void setState(const std::string& state);
    const std::string& command() const { return command_; }
    void setCommand(const std::string& command);
    const std::string& ram() const { return ram_; }
    void setRam(const std::string& ram);
    const std::string& ctx() const { return ctx_; }
    void setCtx(const std::string& ctx);
    std::optional<double> ctxFraction() const { return ctxFraction_; }
    void setCtxFraction(std::optional<double> fraction);

    // Light form: the agent tile's header.
    bool light() const { return light_; }
    void setLight(bool light);
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    // The agent tile's command text; not drawn here.
    std::string subtitle;
    double groundAlpha() const { return groundAlpha_; }
    void setGroundAlpha(double alpha);
    // The cap button's action; none draws no cap.
    const std::function<void()>& onCap() const { return onCap_; }
    void setOnCap(std::function<void()> action);
    bool capOpen() const { return capOpen_; }
    void setCapOpen(bool open);
    CGRect capRect() const { return capRect_; }

    StatusMeter& meter() const { return *meter_; }
    const std::shared_ptr<StatusMeter>& meterView() const { return meter_; }

    // Records a state word at the head of the state column (at most 200 kept).
    void push(const std::string& state);
    const std::vector<std::string>& history() const { return history_; }
    // Takes a whole history (newest first): the agent tile shows the current tab's record.
    void setHistory(std::vector<std::string> history);

    bool blinkOn() const { return blinkOn_; }
    bool blinking() const { return blinkTimer_ != 0; }

private:
    void soften(double duration);
    void armBlink();
    void stopBlink();
    void blinkStep();
    void drawTerminal(GraphicsContext& ctx);
    void drawLight(GraphicsContext& ctx);
    void drawStatusColumn(GraphicsContext& ctx, double top);

    std::string crew_;
    std::string state_ = "linking";
    std::string command_;
    std::string ram_ = "RAM \u2014";
    std::string ctx_ = "CTX \u2014";
    std::optional<double> ctxFraction_;
    std::function<void()> onCap_;
    bool capOpen_ = false;
    CGRect capRect_;
    double groundAlpha_ = 1.0;
    bool light_ = false;
    const std::shared_ptr<StatusMeter> meter_;
    std::string title_;
    std::vector<std::string> history_;
    bool blinkOn_ = true;
    uint64_t blinkTimer_ = 0;
    // Held weakly by the blink timer: empty once the view is gone.
    std::shared_ptr<TermFrameView*> alive_;
};

}  // namespace vorn
