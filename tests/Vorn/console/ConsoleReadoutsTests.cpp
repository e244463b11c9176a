/*
 * Checks how a metrics sample becomes the text, colours and bar sizes of the console's read-outs,
 * and when those are painted again. The tests pass samples to a console and read the layers in its
 * state; instruments that are not built there are put in by hand first. For repaints, an observer
 * notes in one shared map which layers changed their contents, and the map is cleared before each
 * sample that is to be judged.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsoleReadoutsTest : ConsoleHome {
    // A full sample with each figure present. A test copies it and changes single figures, so that
    // a difference in the result comes from that figure alone.
    static Metrics::Sample sample() {
        Metrics::Sample s;
        s.cores = {0.5, 0.26, 1.0};
        s.cpu = 0.234;
        s.memUsed = 12.0 * (1 << 30);
        s.memTotal = 32.0 * (1 << 30);
        // The memory read-out follows this figure: 100 - 60 gives 40%, whereas 12 of 32 would give
        // 37.5%.
        s.availablePercent = 60;
        s.rssi = -54;
        s.ssdFree = 412.0 * (1 << 30);
        s.ssdTotal = 1000.0 * (1 << 30);
        s.tempC = 94.9;
        return s;
    }
};

TEST_F(ConsoleReadoutsTest, PaintsTheBarAndTheInstrumentsThatExist) {
    auto c = make();
    // Instruments the ambient panel will build; here two core bars, a memory graph and four segments.
    for (int i = 0; i < 2; ++i) c->s.coreBars.push_back(Layer::make());
    c->s.memTrack = Layer::make();
    // The track's width is the scale for the fill: 40% of 100 is 40. The fill starts at 10, so an
    // update that did nothing would show.
    c->s.memTrack->setFrame(CGRect(0, 0, 100, 4));
    c->s.memFill = Layer::make();
    c->s.memFill->setFrame(CGRect(0, 0, 10, 4));
    for (int i = 0; i < 4; ++i) c->s.wifiSegs.push_back(Layer::make());
    c->s.cpuLabel = TextLayer::make();
    c->s.wifiLabel = TextLayer::make();

    c->updateMetrics(sample());
    EXPECT_EQ(shown(c->s.barCPU), "CPU 23%");
    EXPECT_EQ(shown(c->s.barMEM), "MEM 40%");
    EXPECT_EQ(shown(c->s.barWF), "WF -54");
    EXPECT_EQ(shown(c->s.barSSD), "SSD 412 GB");
    // 94.9 is rounded to the nearest whole degree for the text.
    EXPECT_EQ(shown(c->s.barTEMP), "95\u00B0");
    EXPECT_EQ(*c->s.barTEMPPill->backgroundColor, Color::rgb(1.0, 0.8, 0.0)) << "94.9 °C is amber";
    EXPECT_EQ(shown(c->s.cpuLabel), "CPU 23% \u00B7 3 CORES");
    EXPECT_EQ(shown(c->s.wifiLabel), "WF -54 DBM");
    // A bar's height is its vertical scale. The 0.26 of the second core comes out as 0.25, so the
    // height moves in steps rather than with each small change.
    EXPECT_DOUBLE_EQ(c->s.coreBars[0]->transform.d, 0.5);
    EXPECT_DOUBLE_EQ(c->s.coreBars[1]->transform.d, 0.25) << "more cores than bars are ignored";
    EXPECT_DOUBLE_EQ(c->s.memFill->frame().width(), 40);
    EXPECT_EQ(*c->s.memFill->backgroundColor, toColor(Theme::accent(2)));
    // At -54 the third segment is lit and the fourth stays dim.
    EXPECT_EQ(*c->s.wifiSegs[2]->backgroundColor, toColor(Theme::accent(0)));
    EXPECT_EQ(*c->s.wifiSegs[3]->backgroundColor, toColor(Theme::palette().text.withAlpha(0.1)));

    Color before = *c->s.barTEMPPill->backgroundColor;
    auto s = sample();
    s.tempC.reset();
    s.rssi.reset();
    // A total of 0 means there is no disk figure: the dash appears although the free space is
    // still set.
    s.ssdTotal = 0;
    // 100 - 140 would be -40, and the read-out stops at 0%.
    s.availablePercent = 140;
    // Without a temperature the read-out falls back to the system's thermal state, which is
    // supplied here through a replaceable function.
    c->thermalState = [] { return ReadoutText::Thermal::serious; };
    c->updateMetrics(s);
    EXPECT_EQ(shown(c->s.barTEMP), "T HOT");
    EXPECT_EQ(*c->s.barTEMPPill->backgroundColor, before) << "no temperature leaves the pill alone";
    EXPECT_EQ(shown(c->s.barWF), "WF \u2014");
    EXPECT_EQ(shown(c->s.wifiLabel), "WF \u2014");
    EXPECT_EQ(shown(c->s.barSSD), "SSD \u2014");
    EXPECT_EQ(shown(c->s.barMEM), "MEM 0%");
    for (const auto& seg : c->s.wifiSegs) EXPECT_EQ(*seg->backgroundColor, toColor(Theme::palette().text.withAlpha(0.1)));
}

TEST_F(ConsoleReadoutsTest, SwitchedOffWidgetsStillUpdateAndRebuildsReplayTheSample) {
    // Set before the console is made, so that it is built with the widget switched off.
    ConsoleWindow::widgetsOff = {"cpu"};
    auto c = make();
    c->updateMetrics(sample());
    EXPECT_EQ(shown(c->s.barCPU), "CPU 23%");
    c->updateAI(std::string("5H 40%"));
    // The rebuild gets no new figures, so both texts afterwards can only come from what the
    // console kept.
    c->retheme();
    EXPECT_EQ(shown(c->s.barCPU), "CPU 23%");
    EXPECT_EQ(shown(c->s.aiText), "5H 40%");
}

// The layers a sample told the window system to paint again (what each draws changed).
std::map<const Layer*, int>& painted() {
    // Kept in a function's static because the observer is a plain function and can carry no state
    // of its own.
    static std::map<const Layer*, int> layers;
    return layers;
}
void notePainted(const Layer& layer, LayerChanges::Change change) {
    // Other kinds of change are ignored; only changed contents count as painting.
    if (change == LayerChanges::Change::contents) ++painted()[&layer];
}
struct PaintListener {
    PaintListener() {
        painted().clear();
        LayerChanges::setObserver(&notePainted);
    }
    // The observer is shared by the process, so it is removed at the end of the scope, also when a
    // failed assertion leaves the test early.
    ~PaintListener() { LayerChanges::setObserver(nullptr); }
};

// Each sample: a read-out whose shown text changes is painted again with it, one whose text stays is
// left alone, whatever its figure did; and what the layer shows is checked, not assumed.
TEST_F(ConsoleReadoutsTest, AReadOutIsPaintedAgainExactlyWhenItsShownTextChanges) {
    auto c = make();
    c->s.cpuLabel = TextLayer::make();
    // The first sample is shown before listening starts, so its own painting is not counted.
    c->updateMetrics(sample());
    PaintListener listening;
    struct Step {
        double cpu;
        const char* bar;
        bool paints;
    };
    // The order matters, as each step is compared with the text left by the one before. 0.226 and
    // 0.236 are close, yet round to 23 and 24; -0.004 rounds to 0 and must not show a minus sign.
    const Step steps[] = {
        {0.2341, "CPU 23%", false}, {0.226, "CPU 23%", false}, {0.236, "CPU 24%", true},
        {0.2449, "CPU 24%", false}, {0.0, "CPU 0%", true},     {-0.004, "CPU 0%", false},
    };
    for (const auto& step : steps) {
        painted().clear();
        auto s = sample();
        s.cpu = step.cpu;
        c->updateMetrics(s);
        EXPECT_EQ(shown(c->s.barCPU), step.bar) << step.cpu;
        EXPECT_EQ(painted().count(c->s.barCPU.get()), step.paints ? 1u : 0u) << step.cpu;
        EXPECT_EQ(painted().count(c->s.cpuLabel.get()), step.paints ? 1u : 0u) << step.cpu;
        EXPECT_EQ(painted().count(c->s.barSSD.get()), 0u) << "SSD's figure did not change";
    }

    // Another hand wrote on the pill: the next sample puts the read-out back, same figure or not.
    c->s.barCPU->attributedString = AttributedString("HELD", TextAttributes{});
    c->updateMetrics(sample());
    EXPECT_EQ(shown(c->s.barCPU), "CPU 23%");
    // The cassette look switched on with no rebuild: the same figures take its style at once.
    Theme::cassette = true;
    // Text and figure equal the previous sample's, so a comparison of the text alone would miss
    // the change of font.
    c->updateMetrics(sample());
    ASSERT_TRUE(c->s.barCPU->attributedString);
    EXPECT_TRUE(c->s.barCPU->attributedString->runs().front().attributes.font.isMonospaced());
    EXPECT_EQ(shown(c->s.barCPU), "CPU 23%");
    Theme::cassette = false;
    c->updateMetrics(sample());
    EXPECT_FALSE(c->s.barCPU->attributedString->runs().front().attributes.font.isMonospaced());
}

}  // namespace
}  // namespace vorn::test
