/*
 * Shows the floating ask window: a pill for typing and a thread of question and reply bubbles that
 * grows above it. question() opens a numbered turn, and line(), buttons(), result() and clear()
 * then work on the bubble of the turn they are given. After each change the bubble's row is
 * measured again by refit() and the window by relayout(). The panel closes on a timer that
 * present() and buttons() restart through zireOpen(). The placing flag tells moves made by the
 * code from drags, so that only a dragged position is saved.
 */
#include "Vorn/ask/AskPanel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Font.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/WindowAnimator.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/ask/AskBubble.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/voice/MicPill.h"

namespace vorn {

namespace {

constexpr double kWidth = 440, kPill = 46;
const SRGBColour kAmber{1.0, 176.0 / 255.0, 0, 1};

// Holds the panels made by make(), so that delayed work can find them weakly by address.
std::map<const AskPanel*, std::weak_ptr<AskPanel>>& registry() {
    static std::map<const AskPanel*, std::weak_ptr<AskPanel>> value;
    return value;
}

}  // namespace

std::shared_ptr<AskPanel> AskPanel::make() {
    auto panel = std::shared_ptr<AskPanel>(new AskPanel());
    // Registered only after construction, when a shared_ptr exists. Until then weakSelf() gives an
    // empty pointer.
    registry()[panel.get()] = panel;
    return panel;
}

AskPanel::~AskPanel() {
    // The key is a bare address, which a later panel could be given again, so the entry has to go
    // with the panel.
    registry().erase(this);
    if (dismissTimer_) RunLoop::main().cancel(dismissTimer_);
    delegate = nullptr;
}

// Callers keep the weak pointer in timers and animations, so delayed work neither keeps the panel
// alive nor touches one that is gone.
std::weak_ptr<AskPanel> AskPanel::weakSelf() {
    auto found = registry().find(this);
    return found == registry().end() ? std::weak_ptr<AskPanel>() : found->second;
}

// The non-activating style lets the panel take typing without making this the active application.
AskPanel::AskPanel() : Panel(CGRect(0, 0, kWidth, kPill), WindowStyle::nonactivatingPanel) {
    setFloatingPanel(true);
    setLevel(WindowLevel::floating);
    backgroundColor = Color::clear();
    isOpaque = false;
    hasShadow = true;
    collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
    setTitle("VORN\u00B7COMPUTER");
    delegate = this;
    isMovableByWindowBackground = true;

    root = std::make_shared<View>(CGRect(0, 0, kWidth, kPill));
    setContentView(root);

    thread = std::make_shared<View>();
    thread->setWantsLayer(true);
    thread->identifier = "thread";
    thread->layer()->backgroundColor = Color::black();
    thread->layer()->cornerRadius = 20;
    thread->layer()->borderWidth = 1;
    thread->layer()->borderColor = Color::white(1, 0.08);
    root->addSubview(thread);
    stack = std::make_shared<AskRow>(true, 10);
    thread->addSubview(stack);

    pill = std::make_shared<View>();
    pill->setWantsLayer(true);
    pill->identifier = "pill";
    pill->layer()->backgroundColor = Color::black();
    pill->layer()->cornerRadius = 23;
    pill->layer()->borderWidth = 1;
    pill->layer()->borderColor = Color::white(1, 0.12);
    root->addSubview(pill);

    dot = std::make_shared<View>();
    dot->setWantsLayer(true);
    dot->identifier = "dot";
    dot->layer()->cornerRadius = 4;
    pill->addSubview(dot);

    field = std::make_shared<TextField>();
    field->identifier = "question";
    field->placeholderString = "Ask the computer\u2026";
    field->font = Font::system(15);
    field->isBordered = false;
    field->drawsBackground = false;
    field->textColor = Color::white();
    field->action = [this](Control&) { submit(); };
    pill->addSubview(field);

    mic = std::make_shared<MicPill>();
    mic->round = true;
    mic->setNeedsLayout();
    pill->addSubview(mic);

    setStatus(Status::idle);
    relayout();
}

SRGBColour AskPanel::colour(Status status) {
    switch (status) {
        case Status::idle: return SRGBColour{1, 1, 1, 0.25};
        case Status::listening: return Theme::palette().primary;
        case Status::working:
        case Status::waiting: return kAmber;
        case Status::done: return Theme::accents().front();
        case Status::failed: return Theme::palette().alert;
    }
    return SRGBColour{1, 1, 1, 0.25};
}

void AskPanel::setStatus(Status status) {
    status_ = status;
    auto& layer = *dot->layer();
    layer.backgroundColor = toColor(colour(status));
    // The old pulse repeats for ever, so it is removed on every change; otherwise the dot would go
    // on blinking after the work is done. Waiting has the same amber as working but stays still,
    // as it is the person's turn.
    layer.removeAnimation("pulse");
    if (status == Status::listening || status == Status::working) {
        auto pulse = BasicAnimation::make("opacity");
        pulse->fromValue = AnimValue(1.0);
        pulse->toValue = AnimValue(0.3);
        pulse->duration = 0.6;
        pulse->autoreverses = true;
        pulse->repeatCount = INFINITY;
        layer.addAnimation(pulse, "pulse");
    }
}

void AskPanel::setPlaceholder(const std::string& text) {
    field->placeholderString = text;
    field->setNeedsDisplay();
}

void AskPanel::relayout() {
    stack->arrange();
    const double a = stack->items().empty() ? 0 : stack->fitting().height;
    // The thread adds 14 points of padding above and below the stack, and the window adds a gap of
    // 10 and the pill. A stack of 100 gives a thread of 128 and a window of 184; an empty one
    // leaves just the pill's 46.
    const double h = a > 0 ? a + 28 : 0;
    const double H = h > 0 ? h + 10 + kPill : kPill;
    CGRect f = frame();
    // The origin stays where it is, so the window grows upward and the pill does not move under
    // the pointer.
    setFrame(CGRect(f.minX(), f.minY(), kWidth, H));
    if (auto s = screen()) {
        const CGRect v = s->visibleFrame;
        // When growth would pass the top of the screen, the window is moved down to leave 8 points
        // free, but not below the bottom margin. placing is set first, so this move is not saved
        // as the person's choice.
        if (frame().maxY() > v.maxY() - 8) {
            placing = true;
            setFrameOrigin(CGPoint(frame().minX(), std::max(v.minY() + 8, v.maxY() - 8 - H)));
            placed();
        }
    }
    root->setFrame(CGRect(0, 0, kWidth, H));
    pill->setFrame(CGRect(0, 0, kWidth, kPill));
    dot->setFrame(CGRect(18, 19, 8, 8));
    field->setFrame(CGRect(36, 12, 352, 22));
    mic->setFrame(CGRect(396, 6, 34, 34));
    thread->setHidden(h == 0);
    // 56 is the pill's height of 46 plus the gap of 10.
    thread->setFrame(CGRect(0, 56, kWidth, h));
    stack->setFrame(CGRect(14, 14, 412, a));
    stack->arrange();
    stack->setFrameOrigin(CGPoint(14, 14));
}

void AskPanel::placed() {
    std::weak_ptr<AskPanel> weak = weakSelf();
    // The flag stays up a little longer than the 0.18 s slide in present(), so that move notices
    // from the animation are still ignored.
    RunLoop::main().after(0.3, [weak] {
        if (auto self = weak.lock()) self->placing = false;
    });
}

void AskPanel::present(std::optional<NSScreen> screen, bool focus) {
    if (!screen) screen = NSScreen::mainScreen();
    const bool wasVisible = isVisible();
    // Sizes the window first, because the limits worked out below depend on its current width and
    // height.
    relayout();
    CGRect v = screen ? screen->visibleFrame : CGRect(0, 0, 1440, 900);
    const double r = Theme::plain ? 0 : Theme::cassette ? 52 : Theme::sideRailWidth;
    const double b = Theme::plain ? 0 : Theme::cassette ? 4 : 12;
    // The starting place when none is saved, clear of the side rail and bottom edge. The plain
    // theme gives 14 and 24 points from the corner, the cassette theme 66 and 28.
    double x = v.minX() + r + 14, y = v.minY() + b + 24;
    // The saved value must be an array of exactly two numbers; anything else is ignored and the
    // starting place is kept.
    if (auto saved = UserDefaults::standard().json("ask.origin");
        saved && saved->is_array() && saved->size() == 2 && (*saved)[0].is_number() && (*saved)[1].is_number()) {
        x = (*saved)[0].get<double>();
        y = (*saved)[1].get<double>();
    }
    const CGRect inset(v.minX() + 8, v.minY() + 8, v.width() - 16, v.height() - 16);
    // Keeps a saved position on the present screen, which may be smaller than the one it was saved
    // on. On a screen 1440 wide, a panel of 440 can start at 992 at most, leaving 8 points at the
    // right.
    x = std::min(std::max(x, inset.minX()), inset.maxX() - frame().width());
    y = std::min(std::max(y, inset.minY()), inset.maxY() - frame().height());
    placing = true;
    if (wasVisible) {
        setFrameOrigin(CGPoint(x, y));
        orderFrontRegardless();
        // A dismissal still fading the panel out is taken back: its end would order the panel out,
        // and a question asked just after a close would get its answer in a hidden panel.
        if (WindowAnimator::animating(*this))
            if (auto self = weakSelf().lock()) WindowAnimator::animate(self, std::nullopt, 1.0, 0.18);
    } else {
        setAlphaValue(0);
        // Starts 10 points lower and transparent, then slides up into place while fading in.
        setFrameOrigin(CGPoint(x, y - 10));
        orderFrontRegardless();
        if (auto self = weakSelf().lock())
            WindowAnimator::animate(self, CGRect(x, y, frame().width(), frame().height()), 1.0, 0.18);
        else
            setAlphaValue(1);
    }
    if (focus) {
        makeKeyWindow();
        makeFirstResponder(field.get());
    }
    // Each call restarts the 30 seconds, so a panel that keeps getting answers stays open.
    zireOpen(30);
    placed();
}

void AskPanel::dismiss() {
    if (dismissTimer_) RunLoop::main().cancel(dismissTimer_);
    dismissTimer_ = 0;
    dismissAt_.reset();
    std::weak_ptr<AskPanel> weak = weakSelf();
    auto self = weak.lock();
    // A panel without a shared owner cannot be held weakly by the animation, so it is hidden at
    // once without a fade.
    if (!self) {
        orderOut();
        return;
    }
    WindowAnimator::animate(self, std::nullopt, 0.0, 0.14, [weak] {
        if (auto panel = weak.lock()) {
            panel->orderOut();
            // The alpha is restored once the window is out of sight, so the fade leaves no
            // transparent panel behind.
            panel->setAlphaValue(1);
        }
    });
}

// The latest call decides, even when its time is shorter: 300 seconds followed by a call with 30
// closes the panel after 30.
void AskPanel::zireOpen(double seconds) {
    if (dismissTimer_) RunLoop::main().cancel(dismissTimer_);
    std::weak_ptr<AskPanel> weak = weakSelf();
    dismissAt_ = RunLoop::main().now() + seconds;
    dismissTimer_ = RunLoop::main().after(seconds, [weak] {
        if (auto self = weak.lock()) {
            // Cleared first, so that dismiss() does not cancel a timer that has already fired.
            self->dismissTimer_ = 0;
            self->dismiss();
        }
    });
}

bool AskPanel::doCommand(const std::string& selector) {
    // This is the command AppKit sends for the Escape key.
    if (selector == "cancelOperation:") {
        dismiss();
        return true;
    }
    return Panel::doCommand(selector);
}

void AskPanel::windowDidMove(Window&) {
    // Without this test the code's own placements and slides would overwrite the position the
    // person chose.
    if (placing) return;
    UserDefaults::standard().setJson("ask.origin", nlohmann::json::array({frame().minX(), frame().minY()}));
}

void AskPanel::submit() {
    const std::string text(UnicodeText::trimWhite(field->stringValue()));
    if (text.empty()) return;
    // The field is emptied before the handler runs, so it is ready for the next question whatever
    // the handler does. Text of blanks alone is left in place and not sent.
    field->setStringValue("");
    if (onSubmit) onSubmit(text);
}

std::shared_ptr<View> AskPanel::row(std::shared_ptr<AskBubble> bubble, bool right) {
    // A full-width row with the bubble pushed to its side.
    auto holder = std::make_shared<AskRow>(false, 0);
    auto spacer = std::make_shared<View>();
    bubble->arrange();
    const double w = bubble->fitting().width;
    // The spacer takes what the bubble leaves of the 412 points inside the thread: a bubble of 200
    // gets a spacer of 212, which pushes it to its side. A wider bubble gets 0, not a negative
    // width.
    spacer->setFrameSize(CGSize(std::max(0.0, 412 - w), 1));
    if (right) {
        holder->add(spacer);
        holder->add(bubble);
    } else {
        holder->add(bubble);
        holder->add(spacer);
    }
    return holder;
}

void AskPanel::question(const std::string& text) {
    auto mine = std::make_shared<AskBubble>(true);
    mine->add(std::make_shared<AskLabel>(text, Font::system(13.5), Color::white(), 308));
    auto questionRow = row(mine, true);
    reply = std::make_shared<AskBubble>(false);
    ++turn;
    replies[turn] = reply;
    // Keeps the replies of the newest two turns. When turn 5 opens, turns 3 and below go, and
    // output that still arrives for them finds no bubble.
    for (auto it = replies.begin(); it != replies.end();) it = it->first <= turn - 2 ? replies.erase(it) : std::next(it);
    auto replyRow = row(reply, false);
    stack->add(questionRow);
    stack->add(replyRow);
    turns.push_back({questionRow, replyRow});
    // The visible rows follow the same limit: a third turn pushes out the oldest question together
    // with its reply.
    while (turns.size() >= 3) {
        auto& [q, r] = turns.front();
        q->removeFromSuperview();
        r->removeFromSuperview();
        // Keep the stack's own list in step with the view tree.
        auto items = stack->items();
        // The list is rebuilt without the two rows, keeping the order of the rest.
        stack->clear();
        for (auto& v : items)
            if (v != q && v != r) stack->add(v);
        turns.erase(turns.begin());
    }
    relayout();
}

std::shared_ptr<AskBubble> AskPanel::target(std::optional<int> t) {
    if (t) {
        // A turn that has left the panel takes nothing: its late output must not land in (or wipe)
        // the newest reply.
        auto found = replies.find(*t);
        return found != replies.end() ? found->second : nullptr;
    }
    return reply;
}

std::shared_ptr<AskBubble> AskPanel::ensureReply(std::optional<int> t) {
    if (auto found = target(t)) return found;
    // A numbered turn that is gone gets no new bubble. Only a call without a number, or with 0,
    // may create one, so a message can be shown before any question was asked.
    if (t && *t != 0) return nullptr;
    reply = std::make_shared<AskBubble>(false);
    auto replyRow = row(reply, false);
    stack->add(replyRow);
    // An empty view stands in for the missing question, so that question() can later remove this
    // entry like any other pair.
    turns.push_back({std::make_shared<View>(), replyRow});
    return reply;
}

namespace {

// Re-measures the row that holds a bubble after the bubble changed.
void refit(const std::shared_ptr<AskBubble>& bubble) {
    // The bubble is measured first, as the spacer beside it is given the width that remains.
    bubble->arrange();
    if (auto* holder = dynamic_cast<AskRow*>(bubble->superview()))
        for (auto& v : holder->items())
            if (v != bubble) v->setFrameSize(CGSize(std::max(0.0, 412 - bubble->fitting().width), 1));
}

}  // namespace

void AskPanel::line(const std::string& text, bool dim, std::optional<int> t) {
    auto bubble = ensureReply(t);
    if (!bubble) return;
    bubble->add(dim ? std::make_shared<AskLabel>(text, Font::system(12.5), Color::white(1, 0.55), 350)
                    : std::make_shared<AskLabel>(text, Font::system(13.5, Font::Weight::medium), Color::white(), 350));
    refit(bubble);
    relayout();
}

void AskPanel::buttons(const std::vector<std::pair<std::string, std::function<void()>>>& items, std::optional<int> t) {
    auto rowOfButtons = std::make_shared<AskRow>(false, 8);
    for (size_t i = 0; i < items.size(); ++i) {
        // Numbers appear only when there is something to choose between: two items read "1  On"
        // and "2  Off", a single one keeps its plain caption.
        const std::string caption = items.size() == 1 ? items[i].first : std::to_string(i + 1) + "  " + items[i].first;
        rowOfButtons->add(std::make_shared<AskPillButton>(caption, i == 0, items[i].second));
    }
    auto bubble = ensureReply(t);
    if (!bubble) return;
    bubble->add(rowOfButtons);
    refit(bubble);
    relayout();
    // Leaves a minute for a decision, longer than present() allows for reading.
    zireOpen(60);
}

void AskPanel::clear(std::optional<int> t) {
    // Uses target() and not ensureReply(), so clearing a turn that has no bubble does not create
    // an empty one.
    auto bubble = target(t);
    if (!bubble) return;
    bubble->clear();
    refit(bubble);
    relayout();
}

void AskPanel::result(const std::string& glyph, const SRGBColour& color, const std::string& title,
                      const std::optional<std::string>& detail, std::optional<int> t) {
    auto column = std::make_shared<AskRow>(true, 2);
    column->add(std::make_shared<AskLabel>(title, Font::system(13.5, Font::Weight::semibold), Color::white(), 330));
    // Without a detail the second label is left out entirely, so a short result takes up one line.
    if (detail) column->add(std::make_shared<AskLabel>(*detail, Font::system(12.5), Color::white(1, 0.7), 330));
    auto whole = std::make_shared<AskRow>(false, 8, true);
    whole->identifier = "result";
    whole->add(std::make_shared<AskLabel>(glyph, Font::system(14, Font::Weight::bold), toColor(color), 20));
    whole->add(column);
    auto bubble = ensureReply(t);
    if (!bubble) return;
    bubble->add(whole);
    refit(bubble);
    relayout();
}

}  // namespace vorn
