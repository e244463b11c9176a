/*
 * Puts small cards on screen and takes them away again, and supplies the parts they are built
 * from. A card's code assembles a view with the builders, then hands it to show or pullOut, which
 * place it in a floating panel; close undoes all of that. The open panel, its kind, the
 * outside-event monitor and the slide timer are shared state, with zero or empty meaning none, so
 * an open card has to be closed before the next is shown. Deferred work holds weak references,
 * which requires the object to be owned by a shared_ptr.
 */
#include "Vorn/cards/InfoCards.h"

#include <algorithm>
#include <chrono>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Layer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/EventStore.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Vorn/VornVersion.h"
#include "Vorn/cards/CardGeometry.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// With the 1/60 s tick in pullOut this makes a slide of about eleven steps (0.18 * 60 = 10.8).
constexpr double kSlideSeconds = 0.18;

}  // namespace

namespace {

// The desk driver reads what a card says as it reads a text field, and a pill's word as
// Accessibility reads a button's title.
void readableByDriver() {
    // A function-local static runs its initialiser once, so the reader is added a single time
    // however many labels and pills call this.
    static const bool readable = [] {
        TextsDriverCommand::addReader([](const View& view) -> std::optional<std::string> {
            if (const auto* label = dynamic_cast<const CardLabel*>(&view)) return label->text.string();
            if (const auto* pill = dynamic_cast<const InfoCards::PillButton*>(&view)) return pill->title;
            return std::nullopt;
        });
        return true;
    }();
    (void)readable;
}

}  // namespace

CardLabel::CardLabel(CGRect frame) : View(frame) { readableByDriver(); }

InfoCards::PillButton::PillButton(CGRect frame) : Button(frame) { readableByDriver(); }

// Text changed on a label already on screen has to come through here: assigning the field alone
// asks for no redraw.
void CardLabel::setText(AttributedString value) {
    text = std::move(value);
    setNeedsDisplay();
}

void CardLabel::draw(GraphicsContext& ctx, const CGRect&) {
    TextLayout::Options options;
    options.alignment = alignment;
    options.wraps = maxLines != 1;
    options.truncation = TextTruncation::end;
    drawText(ctx, text, bounds(), options);
}

InfoCards::InfoCards() {
    feedbackEndpoint = kFeedbackEndpoint;
    events = std::make_shared<EventStore>();
    now = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
    readWiFi = [] { return Metrics::wifi(); };
    readVolumes = [] { return Metrics::volumes(); };
    readTopMemory = [](int n) { return Metrics::topMemory(n); };
    readPerfLevel = [](int level) { return Metrics::perfLevel(level); };
}

// Undoes the timer, the monitor and the panel directly instead of calling close, so
// onShowingChanged isn't called while the object is being destroyed.
InfoCards::~InfoCards() {
    if (slide_) RunLoop::main().cancel(slide_);
    if (monitor_) Application::shared().removeMonitor(monitor_);
    if (panel_) panel_->orderOut();
}

// Resolves a tint against the palette of the moment. The result is a plain colour, so a view
// already built keeps its old colours when the theme or the alert state changes; a rebuilt card
// picks up the new ones.
Color InfoCards::color(CardTint tint) {
    const Palette& p = Theme::palette();
    SRGBColour c = p.text;
    switch (tint.kind) {
        case CardTint::Kind::ground: c = p.ground; break;
        case CardTint::Kind::panel: c = p.panel; break;
        case CardTint::Kind::text: c = p.text; break;
        case CardTint::Kind::primary: c = p.primary; break;
        // The band takes the alert colour while an alert is active, which recolours the border and
        // title strip of a card built during it.
        case CardTint::Kind::band: c = Theme::alertActive ? p.alert : p.band; break;
        case CardTint::Kind::alert: c = p.alert; break;
        case CardTint::Kind::accent: c = Theme::accent(tint.accent); break;
        // Amber is fixed and returns early, so neither the palette nor its alpha affects it.
        case CardTint::Kind::amber: return Color::rgb(1.0, 176.0 / 255, 0, tint.alpha);
    }
    // The tint's alpha scales the palette's own: a palette alpha of 0.8 with a tint of 0.5 gives
    // 0.4.
    return toColor(c).withAlpha(c.a * tint.alpha);
}

Font InfoCards::mono(double size) { return Font::monospacedDigitSystem(size); }

std::shared_ptr<CardLabel> InfoCards::label(const std::string& text, const Font& font, CardTint tint, const CGRect& frame,
                                            TextAlignment alignment, int maxLines) {
    auto l = std::make_shared<CardLabel>(frame);
    l->text = AttributedString(text, TextAttributes(font, color(tint)));
    l->alignment = alignment;
    l->maxLines = maxLines;
    return l;
}

std::shared_ptr<View> InfoCards::card(double w, double h, const std::string& title) {
    auto view = std::make_shared<View>(CGRect(0, 0, w, h));
    view->setWantsLayer(true);
    view->identifier = "card";
    Layer& layer = *view->layer();
    layer.backgroundColor = color(CardTint::of(CardTint::Kind::ground, 0.97));
    layer.cornerRadius = 14;
    layer.borderWidth = 3;
    layer.borderColor = color(CardTint::of(CardTint::Kind::band));
    // The origin is at the bottom left, so the title strip is the top 32 points: in a card 200
    // high it spans 168 to 200. Content laid out by the callers has to stay below h - 32.
    auto strip = std::make_shared<View>(CGRect(0, h - 32, w, 32));
    strip->setWantsLayer(true);
    strip->identifier = "card.strip";
    strip->layer()->backgroundColor = color(CardTint::of(CardTint::Kind::band));
    // 11 is the card's radius of 14 less its border of 3, so the strip follows the inner edge of
    // the border.
    strip->layer()->cornerRadius = 11;
    strip->layer()->maskedCorners = minXMinYCorner | maxXMinYCorner;
    view->addSubview(strip);
    auto heading = label(UnicodeText::upper(title), Theme::display(15), CardTint::of(CardTint::Kind::ground),
                         CGRect(14, h - 26, w - 28, 20));
    heading->identifier = "card.title";
    view->addSubview(heading);
    return view;
}

std::shared_ptr<InfoCards::PillButton> InfoCards::pillButton(const std::string& title, CardTint tint, const CGRect& frame,
                                                             std::function<void(InfoCards&, Control&)> action) {
    auto pill = std::make_shared<PillButton>(frame);
    pill->isBordered = false;
    pill->setWantsLayer(true);
    pill->layer()->backgroundColor = color(tint);
    pill->layer()->cornerRadius = frame.height() / 2;
    pill->title = UnicodeText::upper(title);
    pill->attributedTitle = AttributedString(pill->title, TextAttributes(Theme::display(13), color(CardTint::of(CardTint::Kind::ground)), 1.6));
    pill->alignment = TextAlignment::right;
    // The title is set right with a tail of 16 after it; a pill too narrow for both gives up the tail
    // first, down to an even margin each side, so its word shows whole ("CANCEL", not "CANC…").
    const double room = frame.width() - pill->attributedTitle->size().width;
    // The indent is negative because it counts back from the right edge. A title 60 wide in a pill
    // of 120 has 60 to spare, and half of that is capped at 16; in a pill of 80 the tail is 10,
    // and a title wider than the pill gets none.
    pill->titleTailIndent = -std::clamp(room / 2, 0.0, 16.0);
    // The pill is owned through the panel by the cards, so a strong reference here would make a
    // cycle. Without a shared_ptr owner the weak one is empty and a click does nothing.
    std::weak_ptr<InfoCards> weak = weak_from_this();
    pill->action = [weak, action = std::move(action)](Control& sender) {
        if (auto self = weak.lock(); self && action) action(*self, sender);
    };
    return pill;
}

std::shared_ptr<View> InfoCards::meter(double f, CardTint tint, const CGRect& frame) {
    auto view = std::make_shared<View>(frame);
    view->setWantsLayer(true);
    const double w = frame.width(), h = frame.height();
    auto track = Layer::make();
    track->setFrame(CGRect(0, 0, w, h));
    track->cornerRadius = h / 2;
    track->backgroundColor = color(CardTint::of(CardTint::Kind::text, 0.1));
    view->layer()->addSublayer(track);
    // At zero or below only the track is drawn, with no stub of a fill.
    if (f > 0) {
        auto fill = Layer::make();
        fill->name = "meterfill";
        // The fill is never narrower than it is high, so its round ends keep their shape: on a
        // meter 100 by 8, a fraction of 0.02 would be 2 wide but is drawn 8 wide. Fractions above
        // 1 stop at the full width.
        fill->setFrame(CGRect(0, 0, std::max(h, std::min(f, 1.0) * w), h));
        fill->cornerRadius = h / 2;
        fill->backgroundColor = color(tint);
        view->layer()->addSublayer(fill);
    }
    return view;
}

namespace {

// Besides the list it reports the main screen's index through `main`, which the caller passes in
// empty. It stays empty if no frame matches the main screen's.
std::vector<CardRules::Screen> screenList(std::optional<size_t>& main) {
    std::vector<CardRules::Screen> out;
    const auto screens = NSScreen::screens();
    const auto mainScreen = NSScreen::mainScreen();
    for (size_t i = 0; i < screens.size(); ++i) {
        const auto& s = screens[i];
        out.push_back({Rect{s.frame.minX(), s.frame.minY(), s.frame.width(), s.frame.height()},
                       Rect{s.visibleFrame.minX(), s.visibleFrame.minY(), s.visibleFrame.width(), s.visibleFrame.height()}});
        // Screens are matched by frame, and the test of `main` keeps the first match when two
        // screens have equal frames.
        if (mainScreen && mainScreen->frame == s.frame && !main) main = i;
    }
    return out;
}

}  // namespace

// Expects the previous card to be closed already, since panel_ and monitor_ are overwritten here
// without being put away. The anchor is remembered even when the card can't be placed.
void InfoCards::show(std::shared_ptr<View> view, const std::string& kind, const Rect& near, bool interactive) {
    lastAnchor_ = near;
    std::optional<size_t> main;
    const auto screens = screenList(main);
    auto frame = CardRules::place(near, view->frame().width(), view->frame().height(), screens, main);
    // No screen at all: the card cannot be placed, and nothing opens.
    if (!frame) return;
    std::shared_ptr<Panel> panel = interactive ? std::make_shared<KeyCardPanel>(toCGRect(*frame), WindowStyle::borderless)
                                               : std::make_shared<Panel>(toCGRect(*frame), WindowStyle::nonactivatingPanel);
    panel->isOpaque = false;
    panel->backgroundColor.reset();
    panel->setLevel(WindowLevel::floating);
    panel->hasShadow = true;
    // The shared_ptr governs the panel's lifetime, so closing the window must not release it as
    // well.
    panel->isReleasedWhenClosed = false;
    panel->collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::transient;
    panel->setTitle("VORN\u00b7CARD\u00b7" + UnicodeText::upper(kind));
    panel->setContentView(view);
    panel_ = panel;
    showing_ = kind;
    // Called after panel_ and showing_ are set, so a listener that asks showing() gets the new
    // kind; the panel isn't ordered to the front yet.
    if (onShowingChanged) onShowingChanged();
    if (interactive) {
        Application::shared().activate(true);
        panel->makeKeyAndOrderFront();
        // A key card has to store its field before it calls show, or nothing is given the keyboard
        // here. The feedback field wins if both are set.
        if (feedbackCard.formField) panel->makeFirstResponder(feedbackCard.formField.get());
        else if (weatherCard.zipField) panel->makeFirstResponder(weatherCard.zipField.get());
        return;
    }
    panel->orderFront();
    std::weak_ptr<InfoCards> weak = weak_from_this();
    // Reached for non-key cards only, as key cards returned above: those stay open when the person
    // clicks in another application. The id is kept so that close can remove the monitor.
    monitor_ = Application::shared().addGlobalMonitor(
        eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown) | eventMask(EventType::keyDown),
        [weak](const Event&) {
            // Closed from a turn of its own: the monitor is removed by the close it calls.
            RunLoop::main().post([weak] {
                if (auto self = weak.lock()) self->close();
            });
        });
}

// Opens the card through show, then moves it to its pulled-out place, sliding 24 points to the
// right while it fades in. With reduced motion it goes to the end position at once.
void InfoCards::pullOut(std::shared_ptr<View> view, const std::string& kind, const Rect& from) {
    // Read before the view is moved into show, after which the pointer here is empty.
    const double w = view->frame().width(), h = view->frame().height();
    show(std::move(view), kind, from, false);
    // show may have opened nothing, for want of a screen, and then there is no panel to slide.
    if (!panel_ || showing_ != kind) return;
    std::optional<size_t> main;
    auto frame = CardRules::pullOut(from, w, h, screenList(main), main);
    if (!frame) return;
    const CGRect end = toCGRect(*frame);
    if (MotionPreference::reduceMotion()) {
        panel_->setFrame(end);
        return;
    }
    panel_->setFrame(CGRect(end.minX() - 24, end.minY(), w, h), false);
    panel_->setAlphaValue(0);
    RunLoop& loop = RunLoop::main();
    const double start = loop.now();
    std::weak_ptr<InfoCards> weak = weak_from_this();
    // The timer follows this particular panel, not whatever panel_ holds later, and doesn't keep a
    // closed one alive.
    std::weak_ptr<Panel> sliding = panel_;
    slide_ = loop.every(1.0 / 60, [weak, sliding, start, end] {
        auto self = weak.lock();
        auto panel = sliding.lock();
        if (!self) return;
        // Progress comes from the clock, not from a count of ticks, so late ticks skip ahead and
        // don't lengthen the slide.
        const double t = std::min(1.0, (RunLoop::main().now() - start) / kSlideSeconds);
        // Fast at first and slowing to the end: halfway through the time, 1 - 0.5 * 0.5 = 0.75, so
        // the panel is 6 points short of its place and 75% opaque.
        const double eased = 1 - (1 - t) * (1 - t);
        if (panel) {
            panel->setFrame(CGRect(end.minX() - 24 * (1 - eased), end.minY(), end.width(), end.height()));
            panel->setAlphaValue(eased);
        }
        // The timer repeats until cancelled, so it cancels itself on arrival or when the panel is
        // gone. Zeroing the id keeps close from cancelling it again.
        if (t >= 1 || !panel) {
            RunLoop::main().cancel(self->slide_);
            self->slide_ = 0;
        }
    });
}

// Each part is tested before it is undone, so this may be called with no card open, as the toggles
// do before opening one.
void InfoCards::close() {
    if (slide_) {
        RunLoop::main().cancel(slide_);
        slide_ = 0;
    }
    if (panel_) {
        panel_->orderOut();
        panel_.reset();
    }
    // Noted before the name is cleared, so listeners are told only when a card was really open,
    // and showing() is already empty when they ask.
    const bool wasShowing = !showing_.empty();
    showing_.clear();
    if (wasShowing && onShowingChanged) onShowingChanged();
    // show picks the keyboard focus from these fields; one left behind would be chosen for the
    // next key card.
    weatherCard.zipField.reset();
    feedbackCard.forget();
    if (monitor_) {
        Application::shared().removeMonitor(monitor_);
        monitor_ = 0;
    }
}

Metrics::Sample InfoCards::sample() const { return metrics ? metrics() : Metrics::Sample(); }

double InfoCards::wallNow() const { return now ? now() : 0; }

// The delay is tied to the cards object, not to the open card: the job still runs after close, so
// it has to check for itself what is showing.
void InfoCards::afterMainTurn(double seconds, std::function<void(InfoCards&)> job) {
    std::weak_ptr<InfoCards> weak = weak_from_this();
    RunLoop::main().after(seconds, [weak, job = std::move(job)] {
        if (auto self = weak.lock()) job(*self);
    });
}

// The kind that is open closes; another kind replaces the open card. An unknown kind closes the
// open card and opens nothing, because no view is built for it.
void InfoCards::toggleInstrument(const std::string& kind, double width, const Rect& near) {
    if (showing_ == kind) {
        close();
        return;
    }
    close();
    std::shared_ptr<View> view;
    if (kind == "cal") view = calendarCard.view(width);
    else if (kind == "wifi") view = wifiCard.view(width);
    else if (kind == "vol") view = volumesCard.view(width);
    else if (kind == "cpu") view = cpuCard.view(width);
    else if (kind == "mem") view = memoryCard.view(width);
    if (view) show(view, kind, near, false);
}

}  // namespace vorn
