// The Wi-Fi reading: the interface found in a fixture /sys tree, the signal files, the link's facts
// from a recording reader standing in for nl80211, and what is said when the machine has no Wi-Fi.
#include <gtest/gtest.h>

#include "Vorn/instruments/MetricsSampler.h"
#include "support/FixtureTree.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

struct MetricsWiFiTest : InstrumentsHome {
    FixtureTree t;
    std::vector<std::pair<std::string, WirelessLink::Depth>> asked;
    WirelessFacts facts;

    MetricsWiFiTest() {
        t.write("sys/class/net/eth0/operstate", "up\n");
        t.write("sys/class/net/wlp2s0/phy80211/name", "phy0\n");
        t.write("sys/class/net/wlp2s0/operstate", "up\n");
        t.write("sys/class/net/wlp2s0/flags", "0x1003\n");
        t.write("sys/class/net/wlp2s0/address", "02:11:22:33:44:55\n");
        t.write("sys/class/net/wlan9/wireless/x", "");  // a second radio, down
        t.write("sys/class/net/wlan9/operstate", "down\n");
        facts.ssid = "studio";
        facts.bssid = std::string("\x10\x20\x30\x40\x50\x60", 6);
        facts.frequency = 2437;
        facts.widthMHz = 20;
        facts.signal = -64;
        facts.bitrate = 1440;
        facts.rateKind = WirelessRateKind::ht;
        facts.elements = std::string("\x00\x06studio\x07\x03US ", 13);
    }
    Metrics::LinkReader reader() {
        return [this](const std::string& name, WirelessLink::Depth depth) {
            asked.emplace_back(name, depth);
            return facts;
        };
    }
};

TEST_F(MetricsWiFiTest, TheUpRadioIsReadThroughItsLink) {
    EXPECT_EQ(Metrics::Sampler::wifiInterface(MachineFiles(t.root())), "wlp2s0");
    auto info = Metrics::wifi(MachineFiles(t.root()), reader());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "wlp2s0");
    EXPECT_EQ(asked[0].second, WirelessLink::Depth::full);
    EXPECT_TRUE(info.powered);
    EXPECT_TRUE(info.associated);
    EXPECT_EQ(info.interfaceName, "wlp2s0");
    EXPECT_EQ(info.mac, "02:11:22:33:44:55");
    EXPECT_EQ(info.ssid, "studio");
    EXPECT_EQ(info.bssid, "10:20:30:40:50:60");
    EXPECT_EQ(info.rssi, -64);
    EXPECT_EQ(info.channel, 6);
    EXPECT_EQ(info.band, "2.4 GHz");
    EXPECT_EQ(info.width, "20 MHz");
    EXPECT_EQ(info.txRate, 144.0);
    EXPECT_EQ(info.phy, "Wi-Fi 4 \u00b7 11n");
    EXPECT_EQ(info.security, "OPEN");
    EXPECT_EQ(info.country, "US");

    // /proc/net/wireless's signal wins, and its noise is used; -256 means "no noise figure".
    t.write("proc/net/wireless", "h\nh\n wlp2s0: 0000   54.  -52.  -91   0 0\n");
    info = Metrics::wifi(MachineFiles(t.root()), reader());
    EXPECT_EQ(info.rssi, -52);
    EXPECT_EQ(info.noise, -91);
    t.write("proc/net/wireless", "h\nh\n wlp2s0: 0000   54.  -52.  -256   0 0\n");
    EXPECT_EQ(Metrics::wifi(MachineFiles(t.root()), reader()).noise, std::nullopt);
}

TEST_F(MetricsWiFiTest, RadioOffAndUnassociatedLinks) {
    // A radio that is down is not asked about its link.
    t.write("sys/class/net/wlp2s0/flags", "0x1002\n");
    auto off = Metrics::wifi(MachineFiles(t.root()), reader());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(off.powered);
    EXPECT_FALSE(off.associated);
    EXPECT_EQ(off.interfaceName, "wlp2s0");

    // Up but without an access point: no station, so no signal and no association.
    t.write("sys/class/net/wlp2s0/flags", "0x1003\n");
    facts = WirelessFacts{};
    auto idle = Metrics::wifi(MachineFiles(t.root()), reader());
    EXPECT_TRUE(idle.powered);
    EXPECT_FALSE(idle.associated);
    EXPECT_EQ(idle.ssid, std::nullopt);
}

TEST_F(MetricsWiFiTest, NoWirelessInterfaceIsSaidOnceInTheLog) {
    FixtureTree bare;
    bare.write("sys/class/net/eth0/operstate", "up\n");
    bare.write("proc/stat", "cpu  0 0 0 0\ncpu0 1 0 0 1\n");
    auto reading = Metrics::readWiFi(MachineFiles(bare.root()), reader(), WirelessLink::Depth::signal);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(reading.info.powered);
    EXPECT_EQ(reading.info.interfaceName, std::nullopt);
    EXPECT_NE(reading.problem.find("no wireless interface"), std::string::npos);

    Metrics::Sampler sampler(loop, MachineFiles(bare.root()));
    sampler.start();
    advance(3);
    const std::string log = logText();
    const std::string line = "wi-fi: no wireless interface on this machine";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line), log.rfind(line));  // once, not every second
    EXPECT_EQ(sampler.sample().rssi, std::nullopt);

    // A wireless interface that comes later is found at the next listing and read from then on.
    bare.write("sys/class/net/wlan0/wireless/.present", "");
    bare.write("sys/class/net/wlan0/operstate", "up\n");
    bare.write("sys/class/net/wlan0/flags", "0x1003\n");
    bare.write("proc/net/wireless", "h\nh\n wlan0: 0000   54.  -61.  -256        0      0\n");
    sampler.setLinkReader(reader());
    advance(Metrics::Sampler::kInterfaceEvery);
    EXPECT_EQ(sampler.sample().rssi, -61);
}

TEST_F(MetricsWiFiTest, ALinkThatFailsIsReportedWithItsReason) {
    facts = WirelessFacts{};
    facts.error = "nl80211 did not answer in time";
    Metrics::Sampler sampler(loop, MachineFiles(t.root()));
    sampler.setLinkReader(reader());
    sampler.start();
    advance(2);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].second, WirelessLink::Depth::signal);  // the sample asks only for the signal
    EXPECT_TRUE(logged("wi-fi: wlp2s0: nl80211 did not answer in time"));
}

// On this machine, whatever it has: the readers answer quickly and plausibly, and asking nl80211
// about an interface that is not wireless, or does not exist, gives a reason instead of a hang.
TEST(MetricsWiFiMachine, TheMachinesOwnLinkReadsOrSaysWhy) {
    auto info = Metrics::wifi();
    if (info.associated) {
        ASSERT_TRUE(info.rssi);
        EXPECT_LT(*info.rssi, 0);
        EXPECT_GT(*info.rssi, -120);
    } else if (!info.interfaceName) {
        EXPECT_FALSE(info.powered);
    }
    auto missing = WirelessLink::read("vorn-no-such0", WirelessLink::Depth::full);
    EXPECT_NE(missing.error.find("no network interface named vorn-no-such0"), std::string::npos);
    auto loopback = WirelessLink::read("lo", WirelessLink::Depth::full);
    EXPECT_FALSE(loopback.error.empty());
    EXPECT_EQ(loopback.ssid, std::nullopt);
}

}  // namespace
}  // namespace vorn::test
