/*
 * Builds the console's side panels and checks their layers, hit areas and timers: the ambient
 * panel with its comms pad, the data panel, the seam with its spectrum bars, the ridge and the
 * cassette layout. Palette, look and motion preference are set first, because they decide what a
 * build makes. A layout call or a new reading then changes the panel, and advancing the loop runs
 * its timers. A repeated call with the same rectangle must leave the layers alone, so several
 * tests compare layer identity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/ShapeLayer.h"
#include "Platform/system/MachineFacts.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/console/ConsoleAmbient.h"
#include "Vorn/console/ConsoleComms.h"
#include "Vorn/console/DataLights.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/theme/VoiceBoxLayer.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsolePanelsTest : ConsoleHome {
    ConsoleWindow::SpectrumReading reading;
    ConsolePanelsTest() {
        // The hook is static and holds this fixture. It reads the member at each call, so a test
        // changes what the console hears by assigning reading.
        ConsoleWindow::readSpectrum = [this] { return reading; };
    }
    ~ConsolePanelsTest() override {
        // Puts a harmless reader back; the old one would point to a destroyed fixture when the
        // next console reads it.
        ConsoleWindow::readSpectrum = [] { return ConsoleWindow::SpectrumReading{}; };
        ConsoleWindow::commsOn = false;
        Theme::plain = false;
    }
    // Layers of other kinds give an empty string, which collect leaves out.
    static std::string shownText(const Layer& l) {
        auto t = dynamic_cast<const TextLayer*>(&l);
        if (!t) return "";
        return t->displayedText().string();
    }
    // Goes depth first and puts a layer's own text before those of its sublayers.
    static void collect(const Layer& layer, std::vector<std::string>& out) {
        if (auto s = shownText(layer); !s.empty()) out.push_back(s);
        for (const auto& sub : layer.sublayers()) collect(*sub, out);
    }
    static std::vector<std::string> texts(const Layer& l) {
        std::vector<std::string> out;
        collect(l, out);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
};

// ---- Ambient panel.

TEST_F(ConsolePanelsTest, AmbientPanelVoiceFaceAndPadActions) {
    // This palette gives the ambient panel its voice face; with the default one the sensors face
    // is built. It must be set before the layout.
    Theme::setPalette(Palette::scannerRed());
    auto c = make();
    std::vector<std::string> dashes;
    int mics = 0;
    c->s.onDash = [&](const std::string& a) { dashes.push_back(a); };
    c->s.onMic = [&] { ++mics; };
    CGRect rect(0, 500, 150, 400);
    c->ambient().layoutAmbient(rect);
    ASSERT_TRUE(c->s.dashVoice);
    ASSERT_TRUE(c->s.dashOut);
    EXPECT_TRUE(c->s.coreBars.empty());
    ASSERT_EQ(c->s.dashHits.size(), 11u);
    EXPECT_EQ(c->s.dashHits[0].first, CGRect(12, 572, 29, 19)) << "HAIL, in canvas coordinates";
    // HAIL goes to the microphone callback and so is missing from dashes, while the other two pads
    // pass their action names.
    c->s.dashHits[0].second();  // HAIL
    c->s.dashHits[5].second();  // W−
    c->s.dashHits[10].second(); // PURSUIT
    EXPECT_EQ(mics, 1);
    EXPECT_EQ(dashes, (std::vector<std::string>{"wsPrev", "toggleAlert"}));
    auto t = texts(*c->s.ambient);
    for (const char* s : {"VOICE", "OUT", "HAIL", "W\u2212", "AUTO\nCRUISE", "PURSUIT", "WF"}) EXPECT_TRUE(has(t, s)) << s;
    // The OUT lamp stays dim while the meter cannot run (its user setting is off).
    EXPECT_FALSE(OutputMeter::shared().running());
    EXPECT_NEAR(c->s.dashOut->attributedString->runs().front().attributes.color->alpha, 0.22, 1e-9);
    // The same rectangle again rebuilds nothing.
    auto voice = c->s.dashVoice;
    c->ambient().layoutAmbient(rect);
    EXPECT_EQ(c->s.dashVoice, voice);
    // Under 150 points: hidden, nothing clickable.
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 149));
    EXPECT_TRUE(c->s.ambient->hidden);
    EXPECT_EQ(c->s.ambientRect, CGRect());
    EXPECT_EQ(c->s.commsRect, CGRect());
    EXPECT_TRUE(c->s.dashHits.empty());
}

TEST_F(ConsolePanelsTest, AmbientPanelPursuitLitOnlyUnderAlert) {
    Theme::setPalette(Palette::scannerRed());
    // Makes a new console for each value, so that the pad is built with the alert state already
    // set.
    auto lit = [&](bool alert) {
        Theme::alertActive = alert;
        auto c = make();
        c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
        // The last pad added is PURSUIT; a lit pad glows.
        std::shared_ptr<Layer> pursuit;
        // The text is a sublayer of its pad, so the parent is kept: the glow is on the pad's
        // shadow, not on the text.
        for (const auto& l : c->s.ambient->sublayers())
            for (const auto& sub : l->sublayers())
                if (shownText(*sub) == "PURSUIT") pursuit = l;
        EXPECT_TRUE(pursuit);
        return pursuit && pursuit->shadowOpacity > 0;
    };
    EXPECT_FALSE(lit(false));
    EXPECT_TRUE(lit(true));
    Theme::alertActive = false;
}

TEST_F(ConsolePanelsTest, AmbientPanelSensorsFaceCoreBars) {
    auto c = make();
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    EXPECT_FALSE(c->s.dashVoice);
    ASSERT_FALSE(c->s.coreBars.empty()) << "no sample: one bar per active processor";
    Metrics::Sample sample;
    sample.cores.assign(16, 0.5);
    c->updateMetrics(sample);
    // An unchanged rectangle is not built again, so the retheme is needed for the layout below to
    // start afresh.
    c->retheme();
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    ASSERT_EQ(c->s.coreBars.size(), 16u);
    // From the right edge of one bar to the left edge of the next, so the bar width does not enter
    // into it.
    double gap = c->s.coreBars[1]->frame().minX() - c->s.coreBars[0]->frame().maxX();
    EXPECT_NEAR(gap, 2, 1e-9) << "more than 12 cores: gap 2";
    EXPECT_NEAR(c->s.coreBars[3]->transform.d, 0.5, 1e-9) << "the read-out scales each bar to its load";
    // Reduce Motion: no scan line, the rest is built.
    MotionPreference::setReduceMotion(true);
    // The motion preference counts when the panel is built, so the scan line goes only with a
    // rebuild.
    c->retheme();
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    for (const auto& l : c->s.ambient->sublayers()) EXPECT_FALSE(l->animation("sweep"));
    EXPECT_TRUE(c->s.memTrack);
}

// The sampler's first reading has no per-core loads yet (nothing to compare with): the bars are
// one per processor from launch, and loads for another number of cores build them again.
TEST_F(ConsolePanelsTest, AmbientPanelCoreBarsFollowTheCoreCount) {
    auto c = make();
    Metrics::Sample first;
    first.memTotal = 8e9;
    c->updateMetrics(first);
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    // The lower bound of 1 matches a panel that shows a bar even if no active processor is
    // reported.
    EXPECT_EQ(c->s.coreBars.size(), size_t(std::max(MachineFacts::activeProcessors(), 1)));
    Metrics::Sample loads;
    // Three more than the machine has, so the count differs from the first build on any machine.
    loads.cores.assign(size_t(MachineFacts::activeProcessors()) + 3, 0.5);
    c->updateMetrics(loads);
    // No layout call comes between: the new sample alone must rebuild the bars. The assertion also
    // guards the back() below.
    ASSERT_EQ(c->s.coreBars.size(), loads.cores.size()) << "built again for the cores the loads name";
    EXPECT_NEAR(c->s.coreBars.back()->transform.d, 0.5, 1e-9);
}

TEST_F(ConsolePanelsTest, AmbientPanelOutLampOfTwoConsolesFollowsTheMeter) {
    Theme::setPalette(Palette::scannerRed());
    auto a = make();
    auto b = make();
    a->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    b->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    // The meter is shared by all consoles, so it counts its subscribers instead of keeping one
    // flag: 2, then 1, and wanted falls only when the last has gone.
    OutputMeter& meter = OutputMeter::shared();
    EXPECT_TRUE(meter.wanted);
    EXPECT_EQ(meter.subscribers(), 2u);
    // One console leaving the voice face keeps the meter wanted by the other.
    a.reset();
    EXPECT_TRUE(meter.wanted);
    EXPECT_EQ(meter.subscribers(), 1u);
    b.reset();
    EXPECT_FALSE(meter.wanted);
}

// ---- Comms pad.

TEST_F(ConsolePanelsTest, CommsPadLampAndItsBlink) {
    auto c = make();
    c->ambient().layoutAmbient(CGRect(0, 500, 150, 400));
    ASSERT_TRUE(c->s.commsDot);
    EXPECT_TRUE(c->s.commsDot->hidden) << "comms off, nothing blocked";
    EXPECT_EQ(c->s.commsRect, CGRect());
    ConsoleWindow::commsOn = true;
    c->paintComms();
    EXPECT_FALSE(c->s.commsDot->hidden);
    // commsSlot is the place kept for the pad and commsRect the part that reacts. The latter is
    // empty while the lamp is hidden, and takes the slot when it shows.
    EXPECT_EQ(c->s.commsRect, c->s.commsSlot);
    EXPECT_NEAR(c->s.commsDot->backgroundColor->alpha, 0.15, 1e-9) << "dim, steady";
    EXPECT_FALSE(c->s.commsDot->animation("blink"));
    // A blocked name turns the dim, steady lamp to full amber and starts the blink.
    c->s.lastBlocked = {"CODEX"};
    c->s.lastComms = 3;
    c->paintComms();
    EXPECT_EQ(*c->s.commsDot->backgroundColor, Color::rgb(1.0, 176.0 / 255, 0.0));
    auto blink = c->s.commsDot->animation("blink");
    ASSERT_TRUE(blink);
    c->paintComms();
    // Compares the animation object itself: adding a new one at each repaint would start the blink
    // over each time.
    EXPECT_EQ(c->s.commsDot->animation("blink"), blink) << "one blink kept across repaints";
    EXPECT_TRUE(c->s.commsText->hidden);
    MotionPreference::setReduceMotion(true);
    // The preference is read when painting, so a repaint is enough to take a running blink away.
    c->paintComms();
    EXPECT_FALSE(c->s.commsDot->animation("blink"));
}

TEST_F(ConsolePanelsTest, CommsPadCogHasAHole) {
    auto c = make();
    auto host = Layer::make();
    host->setFrame(CGRect(0, 0, 30, 30));
    c->comms().drawCog(*host);
    // The cog is the last layer that drawCog adds to its host.
    auto cog = std::dynamic_pointer_cast<ShapeLayer>(host->sublayers().back());
    ASSERT_TRUE(cog);
    EXPECT_EQ(cog->fillRule, FillRule::evenOdd);
    ASSERT_TRUE(cog->path);
    // Eight points from the centre (15, 15) at 0.2 radians, about (22.8, 16.6). Both points use
    // the even-odd rule, under which an inner outline cuts a hole.
    EXPECT_TRUE(cog->path->contains(CGPoint{15 + 8 * std::cos(0.2), 15 + 8 * std::sin(0.2)}, FillRule::evenOdd)) << "a tooth";
    EXPECT_FALSE(cog->path->contains(CGPoint{15, 15}, FillRule::evenOdd)) << "the centre is a hole";
}

// ---- Data panel.

TEST_F(ConsolePanelsTest, DataPanelBoundsAndBeat) {
    auto c = make();
    c->layoutDataPanel(CGRect(0, 400, 99, 200));
    EXPECT_TRUE(c->s.dataPanel->hidden);
    // A timer of 0 means that no beat is running.
    EXPECT_EQ(c->s.dataTimer, 0u);
    c->layoutDataPanel(CGRect(0, 400, 101, 200));
    EXPECT_TRUE(c->s.dataPanel->hidden) << "no column fits";
    // The rectangle is remembered even though nothing is drawn in it.
    EXPECT_EQ(c->s.dataPanelRect, CGRect(0, 400, 101, 200));
    CGRect rect(0, 400, 146, 150);
    c->layoutDataPanel(rect);
    EXPECT_FALSE(c->s.dataPanel->hidden);
    ASSERT_EQ(c->s.dataCodes.size(), 10u);
    uint64_t beat = c->s.dataTimer;
    ASSERT_NE(beat, 0u);
    auto firstCell = c->s.dataCells.front().layer;
    c->layoutDataPanel(rect);
    EXPECT_EQ(c->s.dataTimer, beat) << "same rectangle: no rebuild, no restart";
    EXPECT_EQ(c->s.dataCells.front().layer, firstCell);
    // Two consoles, same rectangle and beat: the same picture.
    auto d = make();
    d->layoutDataPanel(rect);
    // One tick a second, so 8 seconds bring both consoles to tick 8. Cells and codes must follow
    // from the rectangle and the tick alone, or two consoles would show different pictures.
    loop.advance(8.0);
    EXPECT_EQ(c->s.dataTick, 8);
    EXPECT_EQ(d->s.dataTick, 8);
    for (size_t i = 0; i < c->s.dataCells.size(); ++i)
        EXPECT_EQ(*c->s.dataCells[i].layer->backgroundColor, *d->s.dataCells[i].layer->backgroundColor);
    for (size_t i = 0; i < c->s.dataCodes.size(); ++i)
        EXPECT_EQ(shownText(*c->s.dataCodes[i].first), shownText(*d->s.dataCodes[i].first));
    // Too small again: hidden and the beat stops.
    c->layoutDataPanel(CGRect(0, 400, 146, 59));
    EXPECT_EQ(c->s.dataTimer, 0u);
}

TEST_F(ConsolePanelsTest, DataLightsBuildOnlyWhenLargeEnough) {
    struct Case {
        CGRect frame;
        bool built;
        double dot;
    };
    // The first frame is too narrow and the second too low. The other two show the dot growing
    // with the height, from 4 points at a height of 6 to 6 points at 20.
    for (auto c : {Case{CGRect(0, 0, 40, 10), false, 0}, Case{CGRect(0, 0, 200, 3), false, 0}, Case{CGRect(0, 0, 200, 6), true, 4},
                   Case{CGRect(0, 0, 200, 20), true, 6}}) {
        auto lights = View::make<DataLights>(c.frame);
        double r = 0;
        // A fixed sequence in place of chance: 0.37, 0.74, 0.11 and so on, always from 0 up to but
        // not including 1.
        lights->random = [&r] { return r = std::fmod(r + 0.37, 1.0); };
        lights->layout();
        EXPECT_EQ(!lights->layer()->sublayers().empty(), c.built) << c.frame.width() << "x" << c.frame.height();
        if (!c.built) continue;
        for (const auto& dot : lights->layer()->sublayers()) {
            EXPECT_DOUBLE_EQ(dot->bounds.width(), c.dot);
            EXPECT_LE(dot->frame().maxX(), c.frame.width());
            EXPECT_TRUE(dot->animation("blink"));
        }
        auto first = lights->layer()->sublayers().front();
        lights->layout();
        EXPECT_EQ(lights->layer()->sublayers().front(), first) << "same size: no rebuild";
    }
}

// ---- Seam, spectrum and ridge.

TEST_F(ConsolePanelsTest, SeamRidgeNotchFollowsTheBandAndThePair) {
    auto c = make();
    // Even an empty list lays out the seam, which the checks below need.
    c->setWindows({});
    ASSERT_TRUE(c->s.seamIsElbowPair);
    EXPECT_FALSE(c->s.seamNotch->hidden);
    EXPECT_FALSE(c->s.seamFlowUp->hidden);
    EXPECT_DOUBLE_EQ(c->s.seamNotch->frame().minX(), 150);
    EXPECT_DOUBLE_EQ(c->s.seamNotch->frame().width(), 18);
    // At 0 there is no band left to notch, so the notch and its companions hide. At 9 the notch
    // comes back, 9 points wide.
    c->setBandOuter(0);
    for (auto* l : {&c->s.seamNotch, &c->s.seamFlowUp, &c->s.seamCutDown}) EXPECT_TRUE((*l)->hidden);
    EXPECT_TRUE(c->s.seamEars->hidden);
    c->setBandOuter(9);
    EXPECT_DOUBLE_EQ(c->s.seamNotch->frame().width(), 9);
}

TEST_F(ConsolePanelsTest, SeamRidgeSpectrumTicksAndItsFlatShortcut) {
    auto c = make();
    c->setWindows({});
    ASSERT_EQ(c->s.seamBars.size(), 16u);
    reading.hearing = true;
    // The height is 22 points times the level but at least 2: 1.0 gives 22, 0.5 gives 11, and a
    // bar without a band gets 2.
    reading.bands = {1.0f, 0.5f};  // fewer than 16 bands
    loop.advance(0.05);
    EXPECT_DOUBLE_EQ(c->s.seamBars[0]->frame().height(), 22);
    EXPECT_DOUBLE_EQ(c->s.seamBars[1]->frame().height(), 11);
    EXPECT_DOUBLE_EQ(c->s.seamBars[5]->frame().height(), 2);
    // The bars grow upwards: the lower edge stays 2 points under seamBarBase whatever the height.
    EXPECT_DOUBLE_EQ(c->s.seamBars[0]->frame().maxY(), c->s.seamBarBase + 2);
    // Held spectrum: the bars freeze.
    PerfStill::setStill(true, std::string("spectrum"));
    // Would bring the first bar down to 11 if the tick still painted. The hold must be lifted
    // below, or the silence could not lay the bars down.
    reading.bands = {0.5f};
    loop.advance(0.05);
    EXPECT_DOUBLE_EQ(c->s.seamBars[0]->frame().height(), 22);
    PerfStill::setStill(false, std::nullopt);
    // Silence lays them down once, then the ticks do nothing.
    reading.hearing = false;
    loop.advance(0.05);
    EXPECT_DOUBLE_EQ(c->s.seamBars[0]->frame().height(), 2);
    EXPECT_TRUE(c->s.spectrumFlat);
    // A height that no tick would give: a repaint would set it back to 2, so 7 proves that the
    // tick left the bar alone.
    c->s.seamBars[0]->setFrame(CGRect(0, 0, 1, 7));
    loop.advance(0.05);
    EXPECT_DOUBLE_EQ(c->s.seamBars[0]->frame().height(), 7) << "flat: untouched";
}

TEST_F(ConsolePanelsTest, SeamRidgeBuiltInTheCassetteAndSettles) {
    Theme::cassette = true;
    auto c = make();
    c->setWindows({});
    ASSERT_EQ(c->s.ridgeLayers.size(), 7u);
    EXPECT_NE(c->s.ridgeTimer, 0u);
    EXPECT_DOUBLE_EQ(c->s.ridgeRect.minY(), 25 + 54) << "no windows: from top + 54";
    reading.hearing = true;
    reading.bands.assign(16, 1.0f);
    // Seven ticks, as many as the ridge has layers, before the last layer is measured.
    for (int i = 0; i < 7; ++i) loop.advance(0.05);
    EXPECT_GT(c->s.ridgeLayers[6]->path->pathBoundingBox().width(), 30);
    reading.hearing = false;
    for (int i = 0; i < 7; ++i) loop.advance(0.05);
    EXPECT_TRUE(c->s.ridge.flat());
    // The small tolerance allows for rounding in the path's width.
    EXPECT_LE(c->s.ridgeLayers[6]->path->pathBoundingBox().width(), 1e-9);
    // Reduce Motion: no ridge, timer stopped.
    MotionPreference::setReduceMotion(true);
    // Setting the windows lays the console out again, and there the motion preference takes the
    // ridge and its timer away.
    c->setWindows({});
    EXPECT_TRUE(c->s.ridgeLayers.empty());
    EXPECT_EQ(c->s.ridgeTimer, 0u);
    EXPECT_EQ(c->s.ridgeRect, CGRect());
}

TEST_F(ConsolePanelsTest, SeamRidgeNoRidgeUnder120Points) {
    Theme::cassette = true;
    // The bottom is at 175 and the ridge would start at 25 + 54 = 79, which leaves at most 96
    // points, under the 120 it needs.
    auto c = make(ConsoleWindow::Geometry{0, 25, 1512, 25 + 150});
    c->setWindows({});
    EXPECT_TRUE(c->s.ridgeLayers.empty());
    EXPECT_EQ(c->s.ridgeTimer, 0u);
}

// ---- Cassette console.

TEST_F(ConsolePanelsTest, CassetteConsoleBarRailAndRows) {
    // Look and switches come before make(), because the bar is laid out as the console is built.
    Theme::cassette = true;
    ConsoleWindow::widgetsOff = {"cpu"};
    auto c = make();
    EXPECT_EQ(c->s.stripRect, CGRect(60, 27, 198, 28));
    // 258 is the strip's right edge, 60 + 198, so the app text starts at 270.
    EXPECT_EQ(c->s.appRect.minX(), 258 + 16 - 4);
    EXPECT_EQ(c->s.cpuRect, CGRect()) << "switched off";
    // Counted from the right edge of the display, this comes to 1310. The next read-out ends 14
    // points before it, at 1296, with no gap left for the missing one.
    EXPECT_EQ(c->s.barMEM->frame().minX(), 1512 - 28 - 14 - 50 - 14 - 96);
    EXPECT_EQ(c->s.barTEMP->frame().maxX(), c->s.barMEM->frame().minX() - 14) << "cpu's place closed up";
    EXPECT_EQ(c->s.micRect, CGRect(9, 930 - 38, 34, 28));
    EXPECT_EQ(c->s.commsSlot, CGRect(0, 930 - 56, 52, 18));
    c->setWorkspaces(2, {0, 2});
    ASSERT_EQ(c->s.stripLayers.size(), 9u);
    // Notes floats, so it goes behind the tiled windows although it is second in the list: the
    // rows run Safari, Mail, Notes.
    c->setWindows({item(1, "Safari", true), item(2, "Notes", false, true), item(3, "Mail")});
    ASSERT_EQ(c->s.rowHits.size(), 3u);
    EXPECT_EQ(c->s.rowHits[0].first, CGRect(0, 65, 51, 42));
    EXPECT_EQ(c->s.rowHits[1].second.id, 3u);
    // 65 for the first row's top, 92 for the two tiled rows and 10 for the separator make 167.
    EXPECT_EQ(c->s.rowHits[2].first.minY(), 65 + 92 + 10) << "after the separator";
    EXPECT_EQ(c->s.pinHits.size(), 2u);
    EXPECT_TRUE(c->s.navRects.empty());
    EXPECT_FALSE(c->s.seamIsElbowPair);
    // Read-outs restyle in the cassette look (SSD amber from 0.8 used).
    Metrics::Sample sample;
    sample.ssdTotal = 100;
    // 15 free of 100 is 0.85 used, above the 0.8 mark.
    sample.ssdFree = 15;
    c->updateMetrics(sample);
    ASSERT_TRUE(c->s.barSSD->attributedString);
    EXPECT_TRUE(c->s.barSSD->attributedString->runs().front().attributes.font.isMonospaced());
}

// ---- Contrast.

}  // namespace
}  // namespace vorn::test
