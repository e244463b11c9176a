#pragma once
// The ask panel: a floating dark pill (440 × 46) with a status dot, a one-line question field and the
// round mic pill; above it, when there is something to show, the last two question-and-reply turns as
// chat bubbles. Replies hold lines, rows of numbered pill buttons and result rows, each addressed by
// turn number. It never activates the application, floats on every Space, remembers where the user
// dragged it ("ask.origin") and closes itself after a hold-open time. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Window.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

class AskBubble;
class AskRow;
class MicPill;
class TextField;
class View;

class AskPanel : public Panel, public WindowDelegate {
public:
    enum class Status { idle, listening, working, done, waiting, failed };

    static std::shared_ptr<AskPanel> make();
    ~AskPanel() override;

    std::shared_ptr<View> root, pill, dot, thread;
    std::shared_ptr<TextField> field;
    std::shared_ptr<MicPill> mic;
    std::shared_ptr<AskRow> stack;
    std::shared_ptr<AskBubble> reply;
    std::map<int, std::shared_ptr<AskBubble>> replies;
    int turn = 0;
    std::vector<std::pair<std::shared_ptr<View>, std::shared_ptr<View>>> turns;
    std::function<void(const std::string&)> onSubmit;
    bool placing = false;

    void present(std::optional<NSScreen> screen, bool focus);
    void dismiss();
    void zireOpen(double seconds);
    void setStatus(Status status);
    Status status() const { return status_; }
    void question(const std::string& text);
    void line(const std::string& text, bool dim, std::optional<int> turn = std::nullopt);
    void buttons(const std::vector<std::pair<std::string, std::function<void()>>>& items, std::optional<int> turn = std::nullopt);
    void clear(std::optional<int> turn = std::nullopt);
    void result(const std::string& glyph, const SRGBColour& color, const std::string& title,
                const std::optional<std::string>& detail, std::optional<int> turn = std::nullopt);
    void setPlaceholder(const std::string& text);
    void submit();

    bool canBecomeKey() const override { return true; }
    bool doCommand(const std::string& selector) override;
    void windowDidMove(Window&) override;
    // Whether an automatic dismiss is pending, and when (run-loop time).
    std::optional<double> dismissAt() const { return dismissAt_; }

    static SRGBColour colour(Status status);

private:
    AskPanel();
    void relayout();
    std::shared_ptr<AskBubble> ensureReply(std::optional<int> turn);
    std::shared_ptr<AskBubble> target(std::optional<int> turn);
    std::shared_ptr<View> row(std::shared_ptr<AskBubble> bubble, bool right);
    std::weak_ptr<AskPanel> weakSelf();
    void placed();

    Status status_ = Status::idle;
    uint64_t dismissTimer_ = 0;
    std::optional<double> dismissAt_;
};

}  // namespace vorn
