/*
 * Builds small sys and proc trees in a temporary folder and points MachineFiles at that root, so
 * fans, sensors, processes and thermal state are read from known text instead of the host. Paths
 * handed back and taken are relative to the root, without a leading slash. One test covers the
 * listings and single reads, the other runs a table of thermal zones, each case in a tree of its
 * own.
 */
#include <gtest/gtest.h>

#include "Platform/system/MachineFiles.h"
#include "support/FixtureTree.h"

namespace vorn::test {
namespace {

TEST(MetricsMachineFiles, FansSensorsAndProcessesUnderARoot) {
    FixtureTree t;
    t.write("sys/class/hwmon/hwmon10/name", "thinkpad\n");
    // The numbers 10 and 2 tell natural order from plain text order, in which fan10 would come
    // before fan2 and hwmon10 before hwmon2.
    t.write("sys/class/hwmon/hwmon10/fan10_input", "900\n");
    t.write("sys/class/hwmon/hwmon10/fan2_input", "1800\n");
    t.write("sys/class/hwmon/hwmon2/name", "k10temp\n");
    t.write("sys/class/hwmon/hwmon2/temp1_input", "61500\n");
    t.write("sys/class/hwmon/hwmon2/temp1_label", "Tdie\n");
    t.write("sys/class/hwmon/hwmon2/temp2_input", "garbage\n");
    t.write("sys/class/hwmon/hwmon2/fan1_input", "oops\n");
    t.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    t.write("sys/class/thermal/thermal_zone0/temp", "40000\n");
    // A cooling device sits beside the zones but has no temperature, so it must not turn up among
    // the sensors.
    t.write("sys/class/thermal/cooling_device0/type", "Processor\n");
    t.write("proc/42/comm", "node\n");
    t.write("proc/7/comm", "init\n");
    t.write("proc/self/comm", "me\n");
    t.write("proc/abc/comm", "no\n");
    // The kernel adds " (deleted)" to the link of a program whose file was removed or replaced
    // while it runs; the path is expected back without it.
    t.link("proc/42/exe", "/opt/tool/bin/node (deleted)");

    MachineFiles files(t.root());
    auto fans = files.fans();
    ASSERT_EQ(fans.size(), 3u);  // monitors and fans in natural order; an unreadable fan is still listed
    EXPECT_EQ(fans[0].path, "sys/class/hwmon/hwmon2/fan1_input");
    EXPECT_FALSE(fans[0].rpm);
    EXPECT_EQ(fans[1].rpm, 1800);
    EXPECT_EQ(fans[2].rpm, 900);

    auto sensors = files.sensors();
    ASSERT_EQ(sensors.size(), 3u);
    // A monitor's name is joined with the sensor's label when there is one. temp2 has no label, so
    // its name stands alone, and the thermal zone follows the monitors under its type.
    EXPECT_EQ(sensors[0].product, "k10temp Tdie");
    // The files hold thousandths of a degree: 61500 reads as 61.5. The garbage text below gives no
    // value, though its sensor stays listed.
    EXPECT_EQ(files.celsius(sensors[0]), 61.5);
    EXPECT_EQ(sensors[1].product, "k10temp");
    EXPECT_FALSE(files.celsius(sensors[1]));
    EXPECT_EQ(sensors[2].product, "acpitz");
    EXPECT_EQ(files.celsius(sensors[2]), 40.0);

    // Only folders with all-digit names are processes, so self and abc are left out, and 7 comes
    // before 42 by number.
    EXPECT_EQ(files.pids(), (std::vector<pid_t>{7, 42}));
    EXPECT_EQ(files.executable(42), "/opt/tool/bin/node");
    EXPECT_EQ(files.executable(7), "");
    EXPECT_EQ(files.text("proc/7/comm"), "init\n");
    EXPECT_FALSE(files.text("proc/8/comm"));
    EXPECT_TRUE(files.list("nowhere").empty());
    auto cap = files.capacity("/");
    ASSERT_TRUE(cap);
    EXPECT_GT(cap->total, 0);
    EXPECT_FALSE(files.capacity("/no/such/folder"));
}

TEST(MetricsMachineFiles, TheThermalStateIsTheWorstZoneAgainstItsOwnTripPoints) {
    struct Zone {
        // Kept as text, in thousandths of a degree, so that a case can also hold something
        // unreadable.
        std::string temp;
        std::vector<std::pair<std::string, std::string>> trips;  // type, temperature
    };
    struct Case {
        const char* what;
        std::vector<Zone> zones;
        int state;
    } cases[] = {
        {"no zones", {}, 0},
        {"below every trip", {{"60000", {{"passive", "95000"}, {"critical", "105000"}}}}, 0},
        {"an active trip (fans) is no state of its own", {{"70000", {{"active", "65000"}}}}, 0},
        {"at the passive trip", {{"95000", {{"passive", "95000"}, {"critical", "105000"}}}}, 2},
        {"past a hot trip", {{"101000", {{"passive", "95000"}, {"hot", "100000"}, {"critical", "105000"}}}}, 3},
        {"the worst zone counts", {{"40000", {{"critical", "105000"}}}, {"96000", {{"passive", "90000"}}}}, 2},
        {"an unset trip (0) and an unreadable temperature are ignored",
         {{"50000", {{"passive", "0"}}}, {"oops", {{"critical", "1000"}}}}, 0},
    };
    // Reaching a trip is enough: 95000 against a passive trip of 95000 gives 2. With several zones
    // the highest state wins, so 96000 over a passive 90000 gives 2 although the other zone, at
    // 40000, gives 0. A trip of 0 has to be skipped, or 50000 would count as past it.
    for (const auto& c : cases) {
        FixtureTree t;
        t.write("sys/class/thermal/cooling_device0/type", "Processor\n");
        for (size_t z = 0; z < c.zones.size(); ++z) {
            const std::string folder = "sys/class/thermal/thermal_zone" + std::to_string(z) + "/";
            t.write(folder + "temp", c.zones[z].temp + "\n");
            for (size_t i = 0; i < c.zones[z].trips.size(); ++i) {
                t.write(folder + "trip_point_" + std::to_string(i) + "_type", c.zones[z].trips[i].first + "\n");
                t.write(folder + "trip_point_" + std::to_string(i) + "_temp", c.zones[z].trips[i].second + "\n");
            }
        }
        EXPECT_EQ(MachineFiles(t.root()).thermalState(), c.state) << c.what;
    }
}

}  // namespace
}  // namespace vorn::test
