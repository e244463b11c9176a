// The console window itself: creation, the frame it draws on every build (ground, head elbow,
// product label, footer, hover layer, clock), the rebuild, the application-name and layout pills,
// the flash and the clock.
#include <ctime>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/AudioSpectrum.h"
#include "Vorn/console/ConsoleAmbient.h"
#include "Vorn/console/ConsoleBar.h"
#include "Vorn/console/ConsoleCassette.h"
#include "Vorn/console/ConsoleComms.h"
#include "Vorn/console/ConsoleExport.h"
#include "Vorn/console/ConsoleNav.h"
#include "Vorn/console/ConsoleRail.h"
#include "Vorn/console/ConsoleReadouts.h"
#include "Vorn/console/ConsoleSeam.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/ConsoleClockText.h"
#include "Vorn/VornVersion.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::set<std::string> ConsoleWindow::widgetsOff;
// Held as a replaceable function so that the reading can come from elsewhere; the shared spectrum
// is first asked for when the function is called, not when it is set up.
std::function<ConsoleWindow::SpectrumReading()> ConsoleWindow::readSpectrum = [] {
    AudioSpectrum& spectrum = AudioSpectrum::shared();
    return SpectrumReading{spectrum.bands(), spectrum.hearing()};
};
bool ConsoleWindow::spectrumOn = true;
// Shared by every console. ConsoleFeed sets it and rebuilds the consoles when it changes.
bool ConsoleWindow::commsOn = false;

// Null once the console's destructor has dropped the handle, so callers must test the result.
ConsoleWindow* ConsoleView::owner() const {
    auto held = owner_.lock();
    return held ? *held : nullptr;
}

namespace {
constexpr double kClockPeriod = 20;
constexpr char kTitle[] = "VORN\u00B7CONSOLE";

// A free function because it runs while the base class is being constructed, before any member of
// the console exists. The canvas starts at 0, 0 and has the size of the screen.
std::shared_ptr<ConsoleView> canvasFor(const NSScreen& screen) {
    return View::make<ConsoleView>(CGRect(0, 0, screen.frame.width(), screen.frame.height()));
}

// The alert colour takes the place of the band colour while an alert is active.
Color band() {
    const Palette& p = Theme::palette();
    return toColor(Theme::alertActive ? p.alert : p.band);
}

std::string gapSuffix(GapScale gaps) {
    switch (gaps) {
        case GapScale::half: return " \u00B7HALF";
        case GapScale::off: return " \u00B7NOGAP";
        default: return "";
    }
}
}  // namespace

// A screen that reports no scale is treated as 2. The layers and the parts must exist before build
// runs, because build calls into the parts, and the view gets its owner handle before anything is
// drawn.
ConsoleWindow::ConsoleWindow(const NSScreen& screen, CGPoint origin, Geometry geometry)
    : OverlayWindow(screen, origin, WindowLevel::normal, canvasFor(screen)),
      scale_(screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 2),
      alive_(std::make_shared<ConsoleWindow*>(this)) {
    s.g = geometry;
    s.hoverLayer = Layer::make();
    s.ambient = Layer::make();
    s.dataPanel = Layer::make();
    s.bandOuter = Theme::gapsOuter;
    s.seamNotch = Layer::make();
    s.seamFlowUp = Layer::make();
    s.seamFlowDown = Layer::make();
    s.seamCutUp = Layer::make();
    s.seamCutDown = Layer::make();
    s.seamEars = ShapeLayer::make();
    bar_ = std::make_unique<ConsoleBar>(*this);
    readouts_ = std::make_unique<ConsoleReadouts>(*this);
    rail_ = std::make_unique<ConsoleRail>(*this);
    nav_ = std::make_unique<ConsoleNav>(*this);
    cassette_ = std::make_unique<ConsoleCassette>(*this);
    ambient_ = std::make_unique<ConsoleAmbient>(*this);
    comms_ = std::make_unique<ConsoleComms>(*this);
    seam_ = std::make_unique<ConsoleSeam>(*this);
    railExport_ = std::make_unique<ConsoleExport>(*this);
    setTitle(kTitle);
    if (auto view = std::dynamic_pointer_cast<ConsoleView>(canvas())) view->setOwner(alive_);
    build();
}

// The handle goes first: the delayed work of flash is not kept for cancelling, so finding the
// handle gone is what keeps it off a destroyed console.
ConsoleWindow::~ConsoleWindow() {
    alive_.reset();
    if (s.timer) RunLoop::main().cancel(s.timer);
    if (s.railWrite) RunLoop::main().cancel(s.railWrite);
    stopPanelTimers();
    ambient().releaseVoice();
}

void ConsoleWindow::stopPanelTimers() {
    RunLoop& loop = RunLoop::main();
    // The loop runs over pointers so that the members themselves are zeroed; zero means that no
    // timer is running.
    for (uint64_t* t : {&s.dataTimer, &s.spectrumTimer, &s.ridgeTimer}) {
        if (*t) loop.cancel(*t);
        *t = 0;
    }
}

Layer& ConsoleWindow::canvasLayer() const { return *canvas()->layer(); }

// Takes the console off the desk and ends its repeating timers while the object still lives. The
// ids are zeroed, so the destructor does not cancel them a second time.
void ConsoleWindow::retire() {
    orderOut();
    if (s.timer) RunLoop::main().cancel(s.timer);
    s.timer = 0;
    stopPanelTimers();
    ambient().releaseVoice();
    close();
}

// Draws the whole frame from the geometry and the palette in force, onto a canvas that must be
// empty; retheme clears it first. The cassette look has its own builder and takes none of the
// steps below.
void ConsoleWindow::build() {
    if (Theme::cassette) {
        cassette().buildCassette();
        return;
    }
    const Geometry& g = s.g;
    const Palette& p = Theme::palette();
    double R = Theme::sideRailWidth, H = Theme::barHeight;
    s.stripRect = CGRect(g.left, g.top + H + 52, R - 4, 26);
    // The list area runs from the foot of the head elbow to the top of the footer elbow. With top
    // 0, bar height 30 and bottom 1000 it starts at 76 and is 864 high, ending at 940; the
    // workspace strip takes 82 to 108 within it.
    s.listRect = CGRect(g.left, g.top + H + 46, R, g.bottom - 60 - (g.top + H + 46));

    // Ground under the bar, the rail and the footer band.
    Path ground;
    ground.addRect(CGRect(g.left, g.top, g.right - g.left, H));
    ground.addRect(CGRect(g.left, g.top, R, g.bottom - g.top));
    ground.addRect(CGRect(g.left, g.bottom - 12, g.right - g.left, 12));
    fill(ground, toColor(p.ground), false, std::nullopt)->name = "ground";

    // Head elbow: the rail's top bends into the bar.
    Path head;
    // The outer corner bends over 40 and the inner one, where rail meets bar, over 22. The shape
    // ends 46 below the bar, exactly where the list area begins, and reaches 110 past the rail
    // along the bar.
    head.moveTo({g.left, g.top + H + 46});
    head.lineTo({g.left, g.top + 40});
    head.quadCurveTo({g.left, g.top}, {g.left + 40, g.top});
    head.lineTo({g.left + R + 110, g.top});
    head.lineTo({g.left + R + 110, g.top + H});
    head.lineTo({g.left + R + 22, g.top + H});
    head.quadCurveTo({g.left + R, g.top + H}, {g.left + R, g.top + H + 22});
    head.lineTo({g.left + R, g.top + H + 46});
    head.closeSubpath();
    fill(head, band(), true, g.left + R);

    Color ink = toColor(p.ground);
    // Both labels end 14 short of the rail's right edge (8 + R - 22). The version line is 12 high
    // and the larger label starts right beneath it.
    label(std::string("v") + kAppVersion, 10, ink.withAlpha(0.75), TextAlign::right, CGRect(g.left + 8, g.top + H, R - 22, 12),
          nullptr, true, true);
    label("VORN", 24, ink, TextAlign::right, CGRect(g.left + 8, g.top + H + 12, R - 22, 30), nullptr, true, true);

    bar().buildBar();

    // Footer elbow along the bottom, with its label and the cap at the right end.
    Path foot;
    // The head elbow turned over: it starts 60 above the bottom, where the list area ends, and
    // thins to a band 12 high. The band stops at right - 60 and the cap starts at right - 54,
    // which leaves a gap of 6.
    foot.moveTo({g.left, g.bottom - 60});
    foot.lineTo({g.left + R, g.bottom - 60});
    foot.lineTo({g.left + R, g.bottom - 30});
    foot.quadCurveTo({g.left + R, g.bottom - 12}, {g.left + R + 18, g.bottom - 12});
    foot.lineTo({g.right - 60, g.bottom - 12});
    foot.lineTo({g.right - 60, g.bottom});
    foot.lineTo({g.left + 28, g.bottom});
    foot.quadCurveTo({g.left, g.bottom}, {g.left, g.bottom - 28});
    foot.closeSubpath();
    fill(foot, toColor(Theme::accent(0)), true, g.left + R);
    label("26\u00B70826", 13, ink, TextAlign::right, CGRect(g.left + 6, g.bottom - 46, R - 18, 20), nullptr, true, true);
    // A radius of 6 is half the height, so the cap has fully round ends.
    block(CGRect(g.right - 54, g.bottom - 12, 54, 12), band(), 3, nullptr, true)->cornerRadius = 6;

    nav().layoutViewscreen();

    // The hover highlight, moved by the pointer input.
    Color a1 = toColor(Theme::accent(1));
    // Made anew on each build because the canvas was emptied. It stays invisible until hover sets
    // its frame and opacity, and its high z position keeps it above the layers drawn at the
    // default depth.
    s.hoverLayer = Layer::make();
    s.hoverLayer->backgroundColor = toColor(p.text.withAlpha(0.13));
    s.hoverLayer->borderColor = a1.withAlpha(0.6);
    s.hoverLayer->borderWidth = 1.5;
    s.hoverLayer->shadowColor = a1;
    s.hoverLayer->shadowOpacity = 0.35;
    s.hoverLayer->shadowRadius = 6;
    s.hoverLayer->shadowOffset = CGSize{0, 0};
    s.hoverLayer->opacity = 0;
    s.hoverLayer->zPosition = 50;
    s.hoverLayer->contentsScale = scale_;
    canvasLayer().addSublayer(s.hoverLayer);
    // hover returns early when the key is unchanged. Without this the new layer would stay
    // invisible while the pointer rested on the same region.
    s.hoverKey.clear();

    startClock();
}

// Shows the time at once, then replaces any earlier timer, so repeated builds do not pile up
// ticks.
void ConsoleWindow::startClock() {
    tickClock();
    RunLoop& loop = RunLoop::main();
    if (s.timer) loop.cancel(s.timer);
    s.timer = 0;
    // Off screen the clock shows no one: it ticks again when the console comes back.
    if (s.offScreen) return;
    std::weak_ptr<ConsoleWindow*> weak = alive_;
    s.timer = loop.everyAligned(kClockPeriod, [weak] {
        if (auto self = weak.lock()) (*self)->tickClock();
    });
}

// A repeated state is ignored, so the timers are stopped or started only on a real change. Leaving
// the screen stops the clock and the data beat.
void ConsoleWindow::setOffScreen(bool off) {
    if (off == s.offScreen) return;
    s.offScreen = off;
    RunLoop& loop = RunLoop::main();
    if (off) {
        for (uint64_t* t : {&s.timer, &s.dataTimer}) {
            if (*t) loop.cancel(*t);
            *t = 0;
        }
        return;
    }
    // Back on screen: the time as it is now, and the timers of the clock and the beat again.
    startClock();
    // The beat checks its own conditions, so this starts nothing for a hidden panel or under
    // Reduce Motion.
    startDataBeat();
}

// Throws away every layer, forgets what pointed at them, builds again under the current theme and
// then replays the last inputs. The forgetting must come before build, and the replay after it,
// since the replay paints into the new layers. An input that is not remembered in the state would
// be lost here.
void ConsoleWindow::retheme() {
    canvasLayer().removeAllSublayers();
    s.listLayers.clear();
    pulseLayers.clear();
    s.ambientRect = CGRect();
    s.ambient->removeFromSuperlayer();
    // An empty rectangle makes layoutDataPanel build again even if the new one equals the old.
    s.dataPanelRect = CGRect();
    s.dataPanel->removeFromSuperlayer();
    stopPanelTimers();
    s.seamBars.clear();
    s.ridgeLayers.clear();
    s.ridgeBox.reset();
    s.ridgeRect = CGRect();
    s.navLayers.clear();
    s.navRects.clear();
    s.stripLayers.clear();
    s.rowsCurrent = s.stripCurrent = false;
    build();
    // The new layers join the running pulse at its stored start time instead of beginning one of
    // their own.
    if (Theme::alertActive) setAlertPulse(true, Theme::alertPulseStart);
    set(s.lastApp, s.lastLayout, s.lastGaps);
    rail().setWorkspaces(s.lastCurrent, s.lastOccupied, s.lastAttention);
    rail().setWindows(s.lastItems);
    readouts().updateWeather(s.lastWeather);
    readouts().updateAI(s.lastAI);
    // Metrics are replayed only if a sample has arrived.
    if (s.lastSample) readouts().updateMetrics(*s.lastSample);
    comms().paintComms();
}

// Remembers the inputs even when the pills do not exist, so that a later rebuild can show them. A
// drop hint takes precedence over the application's name, and a missing name shows as a dash.
void ConsoleWindow::set(std::optional<std::string> app, const std::string& layout, GapScale gaps) {
    s.lastApp = std::move(app);
    // retheme and flash pass this very string back in by reference; assigning it to itself leaves
    // it intact.
    s.lastLayout = layout;
    s.lastGaps = gaps;
    Transaction::Scope quiet(true);
    if (s.appText) s.appText->string = UnicodeText::upper(s.dropHint ? *s.dropHint : s.lastApp.value_or("\u2014"));
    if (s.layoutText) s.layoutText->string = layout + gapSuffix(gaps);
}

// Only the pill's text changes and the remembered name is left alone. When the time is up, set
// shows whatever is remembered by then, including a name that arrived during the flash.
void ConsoleWindow::flash(const std::string& text, double seconds) {
    {
        Transaction::Scope quiet(true);
        if (s.appText) s.appText->string = UnicodeText::upper(text);
    }
    std::weak_ptr<ConsoleWindow*> weak = alive_;
    RunLoop::main().after(seconds, [weak] {
        if (auto self = weak.lock()) {
            ConsoleWindow& c = **self;
            c.set(c.s.lastApp, c.s.lastLayout, c.s.lastGaps);
        }
    });
}

void ConsoleWindow::tickClock() {
    // The time comes from the run loop's clock rather than straight from the system, so the
    // display follows whatever clock the loop uses.
    auto wall = std::chrono::system_clock::to_time_t(RunLoop::main().clock().wallNow());
    std::tm local{};
    ::tzset();  // TZ may change while running (tests, the user)
    localtime_r(&wall, &local);
    std::string time = ConsoleClockText::clock(local);
    // A build without a clock layer has nothing to paint.
    if (!s.clockText) return;
    Transaction::Scope quiet(true);
    if (Theme::cassette) {
        s.clockText->attributedString.reset();
        s.clockText->string = time;
        return;
    }
    CGRect f = s.clockText->frame();
    if (Theme::palette().family == ThemeFamily::dash) {
        s.clockText->attributedString = AttributedString(time, TextAttributes{Theme::segment(12), DASHSkin::red(), 1.5});
        // Only the vertical position is fixed here, 6 for the segment face and 2 for the other;
        // the rest of the frame is kept, so repeated ticks do not shift the text.
        s.clockText->setFrame(CGRect(f.minX(), 6, f.width(), f.height()));
    } else {
        // The plain string is used in this branch, so the attributed one is cleared and just one
        // form stays set.
        s.clockText->attributedString.reset();
        s.clockText->string = time;
        s.clockText->setFrame(CGRect(f.minX(), 2, f.width(), f.height()));
    }
    if (s.stardateText)
        s.stardateText->attributedString = AttributedString(
            ConsoleClockText::stardate(local), TextAttributes{Theme::display(15), toColor(Theme::ink(Theme::accent(0))), 1.8});
}

// What the desk asks of the regions, handed to them.
void ConsoleWindow::setWindows(const std::vector<WindowItem>& items) { rail_->setWindows(items); }
// The rail also remembers these values in the shared state, from which retheme replays them.
void ConsoleWindow::setWorkspaces(int current, const std::set<int>& occupied, const std::set<int>& attention) {
    rail_->setWorkspaces(current, occupied, attention);
}
void ConsoleWindow::relayoutRail() { rail_->relayoutRail(); }
void ConsoleWindow::setDropHint(const std::optional<std::string>& hint) { rail_->setDropHint(hint); }
void ConsoleWindow::setDragTarget(std::optional<uint32_t> row, std::optional<int> cell) { rail_->setDragTarget(row, cell); }
std::vector<std::pair<CGRect, uint32_t>> ConsoleWindow::dragRows() const { return rail_->dragRows(); }
std::optional<int> ConsoleWindow::stripCell(CGPoint p) const { return rail_->stripCell(p); }
void ConsoleWindow::updateWeather(const std::optional<Weather::Snapshot>& weather) { readouts_->updateWeather(weather); }
void ConsoleWindow::updateAI(const std::optional<std::string>& headline) { readouts_->updateAI(headline); }
void ConsoleWindow::updateMetrics(const Metrics::Sample& sample) { readouts_->updateMetrics(sample); }
ConsoleWindow::ShownReadouts ConsoleWindow::shownReadouts() const { return readouts_->shownReadouts(); }
void ConsoleWindow::paintComms() { comms_->paintComms(); }
void ConsoleWindow::setBandOuter(double outer) { seam_->setBandOuter(outer); }

}  // namespace vorn
