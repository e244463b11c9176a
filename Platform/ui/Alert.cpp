/*
 * Builds an alert's panel, gets one answer for it and records the outcome. runModal drives it all:
 * it lays the panel out, shows it, then takes the answer from the front of the queue, else from
 * the installed responder, else from a nested main loop that runs until a button's handler fills
 * answer_. Queue, responder and records live in one process-wide state, while a separate stack of
 * waiting alerts lets outside code find the innermost one and press its buttons. Button order
 * carries meaning, since a button's response code is its index plus alertFirstButtonReturn.
 */
#include "Platform/ui/Alert.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

namespace {

constexpr double kWidth = 420;
constexpr double kMargin = 20;
constexpr double kButtonHeight = 28;

class AlertContent : public View {
public:
    using View::View;
    // layoutPanel counts y downwards from the top edge, which needs flipped coordinates.
    bool isFlipped() const override { return true; }
};

// Shared by all alerts of the process; queued answers are used up one per alert, while the
// responder stays until it is replaced or reset.
struct ResponderState {
    std::deque<AlertResponder::Answer> queued;
    AlertResponder::Answer responder;
    std::vector<AlertResponder::Record> shown;
};
ResponderState& responderState() {
    static ResponderState s;
    return s;
}

// The alerts waiting for their answers, innermost last.
std::vector<Alert*>& waitingAlerts() {
    static std::vector<Alert*> alerts;
    return alerts;
}

// Visits a view before its subviews, in order, so results come out depth first. A null view, such
// as an alert's missing accessory, yields nothing.
void collect(View* v, const std::function<void(View*)>& fn) {
    if (!v) return;
    fn(v);
    for (auto& sub : v->subviews()) collect(sub.get(), fn);
}

// An alert opens where the user is working with this application: the screen of its key window,
// else the primary screen of the window server it is linked to.
std::optional<NSScreen> keyScreen() {
    // A key window that is on no screen falls through to the server's list.
    if (auto key = Application::shared().keyWindow())
        if (auto s = key->screen()) return s;
    auto screens = Application::shared().windowServer().screens();
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

}  // namespace

Alert::Alert() = default;
Alert::~Alert() = default;

Alert* Alert::waiting() { return waitingAlerts().empty() ? nullptr : waitingAlerts().back(); }

Button& Alert::addButton(const std::string& title) {
    // The code is fixed when the button is added and captured by value: the third button gets 1000
    // + 2 = 1002. runModal turns it back into an index, so buttons_ must keep its order.
    const ModalResponse response = ModalResponseValue::alertFirstButtonReturn + int(buttons_.size());
    auto button = Button::withTitle(title, [this, response](Control&) { answer_ = response; });
    // The first button takes Return whatever its title, so a "Cancel" added first does not get
    // Escape.
    if (buttons_.empty()) button->keyEquivalent = "\r";
    else if (title == "Cancel") button->keyEquivalent = "\x1b";
    else if (title == "Don't Save") {
        button->keyEquivalent = "d";
        button->keyEquivalentModifierMask = NSEventModifierFlagCommand;
    }
    buttons_.push_back(button);
    return *button;
}

// Built once and kept, so a caller can reach the panel before runModal. The height of 160 is
// provisional: layoutPanel replaces it and keeps the top edge where it is.
Panel& Alert::window() {
    if (!panel_) {
        CGRect frame(0, 0, kWidth, 160);
        if (auto screen = keyScreen()) {
            CGRect v = screen->visibleFrame;
            frame.origin = CGPoint{v.midX() - kWidth / 2, v.midY()};
        }
        panel_ = std::make_unique<Panel>(frame, WindowStyle::titled);
        panel_->hidesOnDeactivate = false;
        panel_->setLevel(WindowLevel::modalPanel);
        panel_->setContentView(std::make_shared<AlertContent>());
    }
    return *panel_;
}

// Stacks the parts from the top down, with y as the next free position. Existing subviews are
// removed first, so a second run of the same alert starts from an empty panel.
void Alert::layoutPanel() {
    Panel& panel = window();
    auto content = panel.contentView();
    content->removeAllSubviews();
    double y = kMargin;
    auto message = TextField::labelWithString(messageText);
    message->font = Font::system(13, Font::Weight::bold);
    message->identifier = "alert.message";
    message->setFrame(CGRect(kMargin, y, kWidth - 2 * kMargin, 18));
    content->addSubview(message);
    y += 24;
    if (!informativeText.empty()) {
        // Wrapped to the panel's width and as tall as it takes, so that the whole question is read.
        const double width = kWidth - 2 * kMargin;
        const AttributedString text(informativeText, TextAttributes{Font::system(11), Color::black()});
        TextLayout::Options wrapped;
        wrapped.width = width;
        wrapped.wraps = true;
        // Rounded up so that a fractional height does not cut off the last line.
        const double height = std::ceil(TextLayout(text, wrapped).size().height);
        auto info = std::make_shared<View>(CGRect(kMargin, y, width, height));
        info->identifier = "alert.informative";
        auto lines = TextLayer::make();
        lines->attributedString = text;
        lines->isWrapped = true;
        lines->contentsScale = 2;
        lines->setFrame(CGRect(0, 0, width, height));
        info->layer()->addSublayer(lines);
        content->addSubview(info);
        y += height + 8;
    }
    if (accessoryView) {
        accessoryView->setFrameOrigin(CGPoint{kMargin, y});
        content->addSubview(accessoryView);
        y += accessoryView->frame().height() + 12;
    }
    // Buttons from the right: the first (default) button is the rightmost.
    double x = kWidth - kMargin;
    for (auto& b : buttons_) {
        // Buttons are at least 80 wide and 8 apart. Three short titles start at x = 320, 232 and
        // 144, going left from the right margin at 400.
        double w = std::max(80.0, AttributedString(b->title, TextAttributes{b->font, Color::black()}).width() + 24);
        x -= w;
        b->setFrame(CGRect(x, y, w, kButtonHeight));
        content->addSubview(b);
        x -= 8;
    }
    // Here y becomes the full content height: with a message alone, 20 + 24 + 28 + 20 = 92.
    y += kButtonHeight + kMargin;
    CGRect f = panel.frame();
    // The origin is the bottom edge, so it moves to keep the top in place: a panel 160 high that
    // shrinks to 92 has its origin raised by 68.
    panel.setFrame(CGRect(f.minX(), f.maxY() - y, kWidth, y));
}

std::vector<TextField*> Alert::textFields() const {
    std::vector<TextField*> out;
    collect(accessoryView.get(), [&](View* v) {
        if (auto* f = dynamic_cast<TextField*>(v); f && f->isEditable) out.push_back(f);
    });
    return out;
}

std::vector<Button*> Alert::checkBoxes() const {
    std::vector<Button*> out;
    collect(accessoryView.get(), [&](View* v) {
        if (auto* b = dynamic_cast<Button*>(v); b && b->buttonType == ButtonType::switchButton) out.push_back(b);
    });
    return out;
}

// Buttons are searched before check boxes, and the first match wins, so a check box that shares a
// button's title cannot be reached here.
bool Alert::press(const std::string& title) {
    for (auto& b : buttons_)
        if (b->title == title) {
            b->performClick();
            return true;
        }
    for (Button* box : checkBoxes())
        if (box->title == title) {
            box->performClick();
            return true;
        }
    return false;
}

ModalResponse Alert::awaitAnswer() {
    auto& app = Application::shared();
    // With no main loop running, waiting would have nothing to end it. Reading buttons_.front()
    // relies on runModal having added "OK" to an alert without buttons.
    if (!app.isRunning()) {
        SystemLog::info("alert \"" + messageText + "\" answered by its default button \"" + buttons_.front()->title + "\"");
        return ModalResponseValue::alertFirstButtonReturn;
    }
    waitingAlerts().push_back(this);
    // Blocks here while the loop goes on handling events; a button's handler sets answer_, which
    // ends the session. Another alert may be shown from inside and then waits on top of this one.
    const bool answered = app.runModalSession([this] { return answer_.has_value(); });
    std::erase(waitingAlerts(), this);
    // An application that quits while an alert waits ends it unanswered.
    return answered ? *answer_ : ModalResponseValue::abort;
}

ModalResponse Alert::runModal() {
    if (buttons_.empty()) addButton("OK");
    layoutPanel();
    Panel& panel = window();
    Window* previousKey = Application::shared().keyWindow();
    panel.makeKeyAndOrderFront();
    // Clears an answer left by an earlier run or an earlier click, which would otherwise end the
    // wait at once.
    answer_.reset();

    auto& state = responderState();
    ModalResponse response = ModalResponseValue::alertFirstButtonReturn;
    if (!state.queued.empty()) {
        auto answer = state.queued.front();
        // Removed before it is called, so an alert shown from inside the answer takes the next
        // entry and not this one again.
        state.queued.pop_front();
        response = answer(*this);
    } else if (state.responder) {
        // Called through a copy, so the responder may install another or clear itself while it
        // runs.
        auto responder = state.responder;
        response = responder(*this);
    } else {
        response = awaitAnswer();
    }

    panel.orderOut();
    if (previousKey && previousKey != &panel && previousKey->isVisible()) previousKey->makeKeyWindow();

    AlertResponder::Record record;
    record.messageText = messageText;
    record.informativeText = informativeText;
    for (auto& b : buttons_) record.buttons.push_back(b->title);
    record.response = response;
    // Response 1001 gives index 1, the second button. Codes outside the buttons' range, such as
    // abort (-1001, index -2001), leave `chosen` empty.
    int index = response - ModalResponseValue::alertFirstButtonReturn;
    if (index >= 0 && size_t(index) < buttons_.size()) record.chosen = buttons_[size_t(index)]->title;
    state.shown.push_back(record);
    return response;
}

void AlertResponder::queue(Answer answer) {
    // An empty function is dropped here, so runModal can call whatever it finds in the queue.
    if (answer) responderState().queued.push_back(std::move(answer));
}

// The title is looked up when the alert runs, after `prepare`. The click runs the button's action,
// but the response comes from the index returned here, which matches the code addButton gave that
// button.
void AlertResponder::queueButton(const std::string& title, std::function<void(Alert&)> prepare) {
    queue([title, prepare](Alert& alert) -> ModalResponse {
        if (prepare) prepare(alert);
        const auto& buttons = alert.buttons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->title != title) continue;
            buttons[i]->performClick();
            return ModalResponseValue::alertFirstButtonReturn + int(i);
        }
        return ModalResponseValue::abort;
    });
}

void AlertResponder::setResponder(Answer responder) { responderState().responder = std::move(responder); }
size_t AlertResponder::pending() { return responderState().queued.size(); }
std::vector<AlertResponder::Record> AlertResponder::shown() { return responderState().shown; }

// Also drops the records, so a caller that needs them must take its copy from shown() first.
void AlertResponder::reset() {
    auto& s = responderState();
    s.queued.clear();
    s.responder = nullptr;
    s.shown.clear();
}

}  // namespace vorn
