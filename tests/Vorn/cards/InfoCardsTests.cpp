// The info cards on the simulated desk: toggles replacing each other, placement of the panel, a
// click in another application closing a non-key card, key cards taking focus, the pull-out with
// reduce motion, the instrument ticks, the feedback form against a loopback service, calendar
// access states, the ZIP setup, and one rendered PNG per card with sampled pixels.
#include "Vorn/cards/InfoCards.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/EventStore.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "support/LoopbackHTTPServer.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

struct CardsDesk : InstrumentsHome {
    std::shared_ptr<InfoCards> cards = std::make_shared<InfoCards>();
    Metrics::Sample sample;
    Rect bar{600, 860, 40, 20};  // a widget of the bar, screen coordinates

    CardsDesk() {
        EventStore::resetForTesting();
        MotionPreference::setReduceMotion(false);
        cards->metrics = [this] { return sample; };
        cards->now = [] { return 1'750'000'000.0; };
        cards->readWiFi = [] { return Metrics::WiFiInfo(); };
        cards->readVolumes = [] { return std::vector<Metrics::Volume>(); };
        cards->readTopMemory = [](int) { return std::vector<Metrics::ProcMem>(); };
        cards->readPerfLevel = [](int) { return std::optional<Metrics::PerfLevel>(); };
    }
    ~CardsDesk() override {
        cards->close();
        EventStore::resetForTesting();
    }
    CardTint::Kind kind() const { return CardTint::Kind::text; }
    // The colour of the rendered card at a point of its content (bottom-left coordinates).
    Color pixel(double x, double y) {
        Bitmap shot = cards->panel()->render(1);
        return shot.pixel(int(x), int(cards->panel()->frame().height() - y));
    }
    static bool near(const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
    }
    std::string text(const std::string& id) {
        View* v = cards->panel()->contentView()->viewWithIdentifier(id);
        auto* label = dynamic_cast<CardLabel*>(v);
        return label ? label->text.string() : "";
    }
};

TEST_F(CardsDesk, TogglesReplaceEachOtherAndPlaceTheCard) {
    cards->toggleThermals(bar);
    EXPECT_EQ(cards->showing(), "thermal");
    ASSERT_TRUE(cards->panel());
    EXPECT_EQ(cards->panel()->frame(), CGRect(390, 860 - 134 - 8, 250, 134));
    cards->toggleAI(bar);
    EXPECT_EQ(cards->showing(), "ai");
    EXPECT_EQ(cards->panel()->frame().size, CGSize(380, 80));
    cards->toggleAI(bar);
    EXPECT_EQ(cards->showing(), "");
    EXPECT_FALSE(cards->panel());
    cards->toggleInstrument("cpu", 330, bar);
    cards->toggleInstrument("mem", 360, bar);
    EXPECT_EQ(cards->showing(), "mem");
    EXPECT_EQ(cards->panel()->frame().height(), 210) << "no processes listed";
    // An anchor low on the display: the card opens above it, inside the visible frame.
    cards->toggleThermals(Rect{600, 10, 40, 20});
    EXPECT_GE(cards->panel()->frame().minY(), 30);
}

TEST_F(CardsDesk, ClickInAnotherApplicationClosesANonKeyCardOnly) {
    cards->toggleThermals(bar);
    Application::shared().observeForeignEvent(Event::mouse(EventType::leftMouseDown, CGPoint{10, 10}));
    loop.drain();
    EXPECT_EQ(cards->showing(), "");
    cards->toggleFeedback(bar, std::nullopt);
    EXPECT_EQ(cards->showing(), "feedback");
    EXPECT_TRUE(cards->panel()->isKeyWindow());
    EXPECT_EQ(cards->panel()->firstResponder(), cards->fbTitle.get()) << "the TITLE field has the focus";
    Application::shared().observeForeignEvent(Event::key(0, "a"));
    loop.drain();
    EXPECT_EQ(cards->showing(), "feedback") << "a key card is not closed by the monitor";
}

TEST_F(CardsDesk, CommsPullsOutOrAppearsWithReduceMotion) {
    cards->toggleComms(Rect{0, 400, 40, 40});
    ASSERT_TRUE(cards->panel());
    EXPECT_EQ(cards->panel()->alphaValue(), 0);
    advance(0.3);
    EXPECT_EQ(cards->panel()->frame(), CGRect(46, 400, 420, 120));
    EXPECT_EQ(cards->panel()->alphaValue(), 1);
    cards->close();
    MotionPreference::setReduceMotion(true);
    cards->toggleComms(Rect{0, 400, 40, 40});
    EXPECT_EQ(cards->panel()->frame(), CGRect(46, 400, 420, 120));
    EXPECT_EQ(cards->panel()->alphaValue(), 1);
    MotionPreference::setReduceMotion(false);
}

TEST_F(CardsDesk, CommsRowsActionsAndStaleTags) {
    auto item = [](std::string id, std::string title, std::string body) {
        CommsItem i;
        i.id = std::move(id);
        i.title = std::move(title);
        i.body = std::move(body);
        return i;
    };
    InfoCards::CommsGroups groups = {{"Mail", {item("1", "Ann", "hi"), item("2", "Bob", "")}}, {"Chat", {item("3", "Cy", "yo")}}};
    std::vector<std::string> calls;
    cards->comms = [&] { return groups; };
    cards->blocked = [] { return std::vector<std::string>{"ZED"}; };
    cards->onCommsClear = [&](const std::optional<std::string>& app) {
        calls.push_back("clear " + app.value_or("*"));
        if (app) std::erase_if(groups, [&](auto& g) { return g.first == *app; });
    };
    cards->onCommsRemove = [&](const std::string& id) { calls.push_back("drop " + id); };
    cards->onCommsOpen = [&](const std::string& app) { calls.push_back("open " + app); };
    cards->onBlockedOpen = [&](int i) { calls.push_back("agent " + std::to_string(i)); };
    MotionPreference::setReduceMotion(true);
    cards->toggleComms(bar);
    EXPECT_EQ(cards->panel()->frame().height(), 24 * 7 + 96);
    EXPECT_EQ(cards->commsIDs, (std::vector<std::string>{"1", "2", "3"}));
    cards->commsClearApp(1);
    EXPECT_EQ(cards->showing(), "comms") << "rebuilt in place";
    EXPECT_EQ(cards->commsApps, (std::vector<std::string>{"Mail"}));
    cards->commsDrop(7);  // stale
    cards->commsDrop(1);
    cards->commsOpen(0);
    EXPECT_EQ(cards->showing(), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"clear Chat", "drop 2", "clear Mail", "open Mail"}));
    MotionPreference::setReduceMotion(false);
}

TEST_F(CardsDesk, CPUAndMemoryTicks) {
    for (int i = 0; i < 10; ++i) sample.cores.push_back(0.1);
    cards->toggleInstrument("cpu", 330, bar);
    ASSERT_EQ(cards->coreBars.size(), 10u);
    EXPECT_EQ(cards->coreBars[0]->frame().width(), 27.5);
    EXPECT_DOUBLE_EQ(cards->coreBars[0]->frame().height(), 0.1 * 74);
    sample.cores[0] = 0.9;
    sample.cpu = 0.5;
    cards->tickCPU();
    EXPECT_DOUBLE_EQ(cards->coreBars[0]->frame().height(), 74 * 0.9);
    EXPECT_EQ(*cards->coreBars[0]->backgroundColor, InfoCards::color(CardTint::of(CardTint::Kind::alert)));
    EXPECT_EQ(cards->cpuHeadline->text.string(), "50% \u00b7 10 CORES");
    // 200 cores: bars held at 2 points.
    sample.cores.assign(200, 0.0);
    cards->close();
    cards->toggleInstrument("cpu", 330, bar);
    EXPECT_EQ(cards->coreBars[199]->frame().width(), 2);
    EXPECT_EQ(cards->coreBars[199]->frame().height(), 2);
    // The memory card refreshes its rows on every fifth tick, from a walk off the main thread that
    // lands on a later tick.
    auto walks = std::make_shared<std::atomic<int>>(0);
    cards->readTopMemory = [walks](int n) {
        const int k = ++*walks;
        return std::vector<Metrics::ProcMem>(size_t(std::min(n, 2)), Metrics::ProcMem{1, "proc" + std::to_string(k), 1e9});
    };
    sample.memTotal = 16e9;
    sample.availablePercent = 40;
    cards->close();
    cards->toggleInstrument("mem", 360, bar);
    ASSERT_EQ(cards->memRows.size(), 2u);
    EXPECT_EQ(cards->memRows[0].name->text.string(), "PROC1");
    EXPECT_EQ(cards->memHeadline->text.string(), "60% \u00b7 0 MB OF 16 GB");
    cards->memTick = 0;
    for (int i = 0; i < 4; ++i) cards->tickMemory();
    EXPECT_EQ(walks->load(), 1) << "no walk before the fifth tick";
    cards->tickMemory();
    EXPECT_TRUE(eventually([&] {
        loop.drain();
        cards->tickMemory();
        return cards->memRows[0].name->text.string() == "PROC2";
    }));
}

// A CPU card opened before the first load sample (its processors not read yet) has no bars: the
// first sample that counts the cores brings them and the core count, and the card follows the samples
// from then on (it stayed as it opened, headline and all).
TEST_F(CardsDesk, ACPUCardOpenedBeforeTheFirstSampleGetsItsBarsWithIt) {
    cards->readPerfLevel = [](int) -> std::optional<Metrics::PerfLevel> { return std::nullopt; };
    cards->toggleInstrument("cpu", 330, bar);
    EXPECT_TRUE(cards->coreBars.empty());
    sample.cores.assign(4, 0.5);
    sample.cpu = 0.5;
    cards->tickCPU();
    ASSERT_EQ(cards->coreBars.size(), 4u);
    EXPECT_DOUBLE_EQ(cards->coreBars[3]->frame().height(), 74 * 0.5);
    EXPECT_EQ(cards->cpuHeadline->text.string(), "50% \u00b7 4 CORES");
    ASSERT_TRUE(cards->cpuCores);
    EXPECT_EQ(cards->cpuCores->text.string(), "4 LOGICAL CORES");
    sample.cores[3] = 0.9;
    cards->tickCPU();
    EXPECT_DOUBLE_EQ(cards->coreBars[3]->frame().height(), 74 * 0.9);
}

TEST_F(CardsDesk, WiFiTickKeepsMissingReadings) {
    Metrics::WiFiInfo info;
    info.powered = info.associated = true;
    info.ssid = "HOME";
    info.rssi = -50;
    info.noise = -90;
    cards->readWiFi = [&info] { return info; };
    cards->net = [] { return std::pair<double, double>{2048, 0}; };
    cards->toggleInstrument("wifi", 306, bar);
    EXPECT_EQ(cards->panel()->frame().height(), 390);
    EXPECT_EQ(cards->wifiFields.at("DOWNLINK")->text.string(), "\u25bc 2 KB/S");
    info.rssi = -80;
    info.noise.reset();
    cards->tickWiFi();
    EXPECT_EQ(cards->wifiFields.at("SIGNAL")->text.string(), "-80 DBM");
    EXPECT_EQ(cards->wifiFields.at("SNR")->text.string(), "40 DB") << "no noise: the ratio stays";
}

TEST_F(CardsDesk, FeedbackAgainstTheService) {
    LoopbackHTTPServer server;
    cards->feedbackEndpoint = server.url("/issue");
    cards->feedbackContext = [] { return "Vorn 1.0"; };
    InfoCards::Draft draft{Feedback::Kind::feature, "Add a clock", "please", "an agent"};
    cards->toggleFeedback(bar, draft);
    EXPECT_EQ(cards->panel()->frame().height(), 396);
    EXPECT_EQ(cards->fbKind, Feedback::Kind::feature);
    EXPECT_EQ(cards->fbTitle->stringValue(), "Add a clock");
    auto status = [&] { return cards->fbStatus ? cards->fbStatus->text.string() : std::string("(closed)"); };
    auto settle = [&](const std::string& not_) {
        return eventually([&] {
            loop.drain();
            return status() != not_;
        });
    };
    cards->fbTitle->setStringValue("   ");
    cards->sendFeedback();
    EXPECT_EQ(status(), "A TITLE IS REQUIRED");
    EXPECT_TRUE(server.requests().empty());

    cards->fbTitle->setStringValue("Add a clock");
    server.script({201, R"({"iid":42})"});
    cards->sendFeedback();
    cards->sendFeedback();  // pressed again while on its way: ignored
    EXPECT_TRUE(settle("SENDING\u2026"));
    EXPECT_EQ(status(), "THANK YOU \u00b7 FILED #42");
    EXPECT_EQ(server.requests().size(), 1u);
    advance(2.3);
    EXPECT_EQ(cards->showing(), "");

    cards->toggleFeedback(bar, std::nullopt);
    EXPECT_EQ(cards->panel()->frame().height(), 372);
    cards->fbTitle->setStringValue("Bug");
    server.script({201, R"({"url":"https://example.com/7"})"});
    cards->sendFeedback();
    EXPECT_TRUE(settle("SENDING\u2026"));
    EXPECT_EQ(status(), "THANK YOU \u00b7 FILED https://example.com/7");
    server.script({429, "{}"});
    cards->sendFeedback();
    EXPECT_TRUE(settle("THANK YOU \u00b7 FILED https://example.com/7") && settle("SENDING\u2026"));
    EXPECT_EQ(status(), "NOT SENT \u00b7 TOO MANY REPORTS JUST NOW \u2014 WAIT A MINUTE");
    EXPECT_TRUE(logged("feedback: refused \u2014 "));
}

// Pill titles are set right, ending 16 points before the pill's right end; the feedback card's kind
// pills carry theirs centred. Measured on the rendered card: the columns of each pill holding title
// pixels (the ground colour on the pill's colour).
TEST_F(CardsDesk, PillTitlesEndSixteenPointsFromTheRightKindPillsAreCentred) {
    cards->toggleFeedback(bar, std::nullopt);
    Bitmap shot = cards->panel()->render(1);
    auto titleColumns = [&](const std::string& id) {
        View* pill = cards->panel()->contentView()->viewWithIdentifier(id);
        EXPECT_TRUE(pill) << id;
        if (!pill) return std::pair<double, double>{0, 0};
        // Window coordinates have their origin at the bottom left; the bitmap's rows run down.
        const CGRect r = pill->convertRectTo(pill->bounds(), nullptr);
        const double H = cards->panel()->contentView()->frame().height();
        const Color fill = shot.pixel(int(r.minX() + 3), int(H - r.midY()));
        double first = -1, last = -1;
        // Rows about the middle, clear of the rounded ends.
        for (int x = int(r.minX()) + 4; x < int(r.maxX()) - 4; ++x)
            for (int y = int(H - r.midY()) - 5; y <= int(H - r.midY()) + 5; ++y) {
                const Color c = shot.pixel(x, y);
                if (std::abs(c.red - fill.red) + std::abs(c.green - fill.green) + std::abs(c.blue - fill.blue) > 0.3) {
                    if (first < 0) first = x - r.minX();
                    last = x - r.minX();
                }
            }
        return std::pair<double, double>{first, r.width() - 1 - last};  // margins left and right
    };
    for (const char* id : {"fb.send", "fb.cancel"}) {
        auto [left, right] = titleColumns(id);
        EXPECT_GE(right, 16) << id;
        EXPECT_LE(right, 16 + 4) << id << ": the title ends at the tail indent (its letter spacing aside)";
        EXPECT_GT(left, right) << id;
    }
    for (const char* id : {"fb.BUG", "fb.FEATURE", "fb.COMMENT"}) {
        auto [left, right] = titleColumns(id);
        EXPECT_NEAR(left, right, 4) << id;
    }
}

TEST_F(CardsDesk, CalendarAccessStates) {
    cards->toggleInstrument("cal", 336, bar);
    View* initiate = cards->panel()->contentView()->viewWithIdentifier("cal.initiate");
    ASSERT_TRUE(initiate);
    EventStore::setEvents({{"Standup", 1'750'000'000.0 + 3600, 1'750'000'000.0 + 5400, false},
                           {"Holiday", 1'750'000'000.0 + 100, 1'750'000'000.0 + 86400, true}});
    cards->grantCalendar();
    loop.drain();
    EXPECT_EQ(cards->showing(), "cal");
    EXPECT_FALSE(cards->panel()->contentView()->viewWithIdentifier("cal.initiate"));
    EXPECT_TRUE(logged("calendar: granted=true (status 3)"));
    cards->close();
    EventStore::setStatus(EventStore::Status::denied);
    cards->toggleInstrument("cal", 336, bar);
    EXPECT_TRUE(cards->panel()->contentView()->viewWithIdentifier("cal.settings"));
}

TEST_F(CardsDesk, WeatherSetupValidatesTheZip) {
    std::vector<std::string> saved;
    cards->onZipSaved = [&](const std::string& zip) { saved.push_back(zip); };
    cards->toggleWeather(bar);
    EXPECT_EQ(cards->showing(), "wx");
    ASSERT_TRUE(cards->zipField);
    // Its pills show their words whole: the title fits the width left beside the pill's tail.
    for (const char* id : {"wx.save", "wx.cancel"}) {
        auto* pill = dynamic_cast<Button*>(cards->panel()->contentView()->viewWithIdentifier(id));
        ASSERT_TRUE(pill) << id;
        EXPECT_LE(pill->attributedTitle->size().width, pill->frame().width() + pill->titleTailIndent) << id;
    }
    EXPECT_TRUE(cards->panel()->isKeyWindow());
    cards->zipField->setStringValue("9410");
    cards->saveZip();
    EXPECT_EQ(cards->showing(), "wx");
    EXPECT_EQ(cards->zipField->layer()->borderWidth, 2);
    cards->zipField->setStringValue(" 94107 ");
    cards->saveZip();
    EXPECT_EQ(saved, (std::vector<std::string>{"94107"}));
    EXPECT_EQ(cards->showing(), "");
    Weather::Snapshot s{72.5, 0, "SF", "\u00b0F", {}};
    for (int i = 0; i < 7; ++i) s.days.push_back({"MON", 1, 70, 60, 10});
    cards->weather = [&] { return std::optional<Weather::Snapshot>(s); };
    cards->toggleWeather(bar);
    EXPECT_EQ(cards->panel()->frame().height(), 216);
}

TEST_F(CardsDesk, LayoutsAndWidgets) {
    std::vector<std::string> picked;
    cards->onShape = [&](const std::string& spec) { picked.push_back(spec); };
    std::vector<DeskShape> shapes;
    for (int n = 1; n <= 5; ++n) shapes.emplace_back(0, DeskShape::Centre::columns(n), 0);
    cards->toggleLayouts(bar, LayoutKind::masterCenter, 5, shapes, shapes[1].spec());
    EXPECT_EQ(cards->panel()->frame().size, CGSize(436, 220));
    cards->toggleLayouts(bar, LayoutKind::masterCenter, 0, {}, std::nullopt);
    EXPECT_EQ(cards->showing(), "") << "nothing to offer: no card";
    cards->toggleLayouts(bar, LayoutKind::dwindle, 3, {}, std::string("grid"));
    EXPECT_EQ(cards->panel()->frame().size, CGSize(436, 134));

    std::vector<std::pair<std::string, bool>> flips;
    bool live = false;
    cards->widgetsOff = [] { return std::set<std::string>{"mem", "time"}; };
    cards->onWidgetToggle = [&](const std::string& k, bool on) { flips.emplace_back(k, on); };
    cards->claudeLive = [&] { return live; };
    cards->onClaudeLive = [&](bool on) { live = on; };
    cards->toggleWidgets(bar);
    auto* memDip = cards->panel()->contentView()->viewWithIdentifier("dip.mem");
    ASSERT_TRUE(memDip);
    memDip->mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint{0, 0}));
    EXPECT_EQ(flips, (std::vector<std::pair<std::string, bool>>{{"mem", true}}));
    cards->toggleClaudeLive();
    EXPECT_TRUE(live);
    advance(0.1);
    EXPECT_EQ(cards->showing(), "widgets") << "the card comes back at the same place";
}

TEST_F(CardsDesk, EachCardRendersItsTitleStrip) {
    const Color band = toColor(Theme::palette().band);
    auto strip = [&] { return pixel(40, cards->panel()->frame().height() - 4); };
    AIUsage::Snapshot snap;
    snap.statuses = {AIUsage::Status{AIUsage::Provider::claude, true, std::nullopt, {AIUsage::Window::of("5H", 42, 100.0, "%")}, "note"}};
    cards->ai = [&] { return snap; };
    Metrics::Volume v{"Macintosh HD", 1e12, 5e10, "INTERNAL", std::nullopt, true};
    cards->readVolumes = [&] { return std::vector<Metrics::Volume>{v}; };
    const std::vector<std::function<void()>> opens = {
        [&] { cards->toggleAI(bar); },
        [&] { cards->toggleThermals(bar); },
        [&] { cards->toggleWidgets(bar); },
        [&] { cards->toggleFeedback(bar, std::nullopt); },
        [&] { cards->toggleWeather(bar); },
        [&] { cards->toggleInstrument("cal", 336, bar); },
        [&] { cards->toggleInstrument("wifi", 306, bar); },
        [&] { cards->toggleInstrument("cpu", 330, bar); },
        [&] { cards->toggleInstrument("mem", 360, bar); },
        [&] { cards->toggleInstrument("vol", 330, bar); },
        [&] { cards->toggleLayouts(bar, LayoutKind::dwindle, 2, {}, std::nullopt); },
    };
    for (size_t i = 0; i < opens.size(); ++i) {
        cards->close();
        opens[i]();
        ASSERT_TRUE(cards->panel()) << i;
        EXPECT_TRUE(near(strip(), band)) << "card " << i << " " << cards->showing();
    }
    // The volumes card's meter: 95 % used is drawn in the alert colour.
    cards->close();
    cards->toggleInstrument("vol", 330, bar);
    EXPECT_TRUE(near(pixel(20, 106 - 52 - 14 + 3), toColor(Theme::palette().alert)));
}

}  // namespace
}  // namespace vorn::test
