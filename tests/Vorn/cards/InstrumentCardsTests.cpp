// The instrument cards that follow the metrics samples: the CPU card's bars and headline, the
// memory card's figures and process rows read off the main thread, the Wi-Fi card's readings.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

TEST_F(CardsDesk, CPUAndMemoryTicks) {
    for (int i = 0; i < 10; ++i) sample.cores.push_back(0.1);
    cards->toggleInstrument("cpu", 330, bar);
    ASSERT_EQ(cards->cpuCard.coreBars.size(), 10u);
    EXPECT_EQ(cards->cpuCard.coreBars[0]->frame().width(), 27.5);
    EXPECT_DOUBLE_EQ(cards->cpuCard.coreBars[0]->frame().height(), 0.1 * 74);
    sample.cores[0] = 0.9;
    sample.cpu = 0.5;
    cards->cpuCard.tick();
    EXPECT_DOUBLE_EQ(cards->cpuCard.coreBars[0]->frame().height(), 74 * 0.9);
    EXPECT_EQ(*cards->cpuCard.coreBars[0]->backgroundColor, InfoCards::color(CardTint::of(CardTint::Kind::alert)));
    EXPECT_EQ(cards->cpuCard.cpuHeadline->text.string(), "50% \u00b7 10 CORES");
    // 200 cores: bars held at 2 points.
    sample.cores.assign(200, 0.0);
    cards->close();
    cards->toggleInstrument("cpu", 330, bar);
    EXPECT_EQ(cards->cpuCard.coreBars[199]->frame().width(), 2);
    EXPECT_EQ(cards->cpuCard.coreBars[199]->frame().height(), 2);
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
    ASSERT_EQ(cards->memoryCard.memRows.size(), 2u);
    EXPECT_EQ(cards->memoryCard.memRows[0].name->text.string(), "PROC1");
    EXPECT_EQ(cards->memoryCard.memHeadline->text.string(), "60% \u00b7 0 MB OF 16 GB");
    cards->memoryCard.memTick = 0;
    for (int i = 0; i < 4; ++i) cards->memoryCard.tick();
    EXPECT_EQ(walks->load(), 1) << "no walk before the fifth tick";
    cards->memoryCard.tick();
    EXPECT_TRUE(eventually([&] {
        loop.drain();
        cards->memoryCard.tick();
        return cards->memoryCard.memRows[0].name->text.string() == "PROC2";
    }));
}

// A CPU card opened before the first load sample (its processors not read yet) has no bars: the
// first sample that counts the cores brings them and the core count, and the card follows the samples
// from then on (it stayed as it opened, headline and all).
TEST_F(CardsDesk, ACPUCardOpenedBeforeTheFirstSampleGetsItsBarsWithIt) {
    cards->readPerfLevel = [](int) -> std::optional<Metrics::PerfLevel> { return std::nullopt; };
    cards->toggleInstrument("cpu", 330, bar);
    EXPECT_TRUE(cards->cpuCard.coreBars.empty());
    sample.cores.assign(4, 0.5);
    sample.cpu = 0.5;
    cards->cpuCard.tick();
    ASSERT_EQ(cards->cpuCard.coreBars.size(), 4u);
    EXPECT_DOUBLE_EQ(cards->cpuCard.coreBars[3]->frame().height(), 74 * 0.5);
    EXPECT_EQ(cards->cpuCard.cpuHeadline->text.string(), "50% \u00b7 4 CORES");
    ASSERT_TRUE(cards->cpuCard.cpuCores);
    EXPECT_EQ(cards->cpuCard.cpuCores->text.string(), "4 LOGICAL CORES");
    sample.cores[3] = 0.9;
    cards->cpuCard.tick();
    EXPECT_DOUBLE_EQ(cards->cpuCard.coreBars[3]->frame().height(), 74 * 0.9);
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
    EXPECT_EQ(cards->wifiCard.wifiFields.at("DOWNLINK")->text.string(), "\u25bc 2 KB/S");
    info.rssi = -80;
    info.noise.reset();
    cards->wifiCard.tick();
    EXPECT_EQ(cards->wifiCard.wifiFields.at("SIGNAL")->text.string(), "-80 DBM");
    EXPECT_EQ(cards->wifiCard.wifiFields.at("SNR")->text.string(), "40 DB") << "no noise: the ratio stays";
}

}  // namespace
}  // namespace vorn::test
