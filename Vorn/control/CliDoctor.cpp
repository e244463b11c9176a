// The doctor: one report of everything the desk depends on, read synchronously on the main thread
// (the temperature sensors, the fans and the process table included, so it is not for polling).
// Every probe that finds nothing reports its fallback.
#include "Vorn/control/ServiceVerbs.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/desk/AXUIElement.h"
#include "Platform/files/Paths.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/console/AudioSpectrum.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/control/DoctorProbes.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "Vorn/instruments/SMCFans.h"
#include "Vorn/instruments/SoftVolume.h"
#include "Vorn/instruments/Thermals.h"
#include "Vorn/update/UpdateChecker.h"
#include "Vorn/theme/PrivateSL.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn::ServiceVerbs {

namespace {

// Where the document viewer's page would be: the application's resources folder beside its
// program folder, "" when there is none.
std::string viewerAssets() {
    // The folder is found by cutting the program's path at its last slash: /A/MacOS/prog gives
    // /A/MacOS/../Resources.
    const std::string program = ProcessTable::executablePath(getpid());
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return "";
    const std::string resources = program.substr(0, slash) + "/../Resources";
    // Only the folder is checked, so a path in the report does not prove that the page itself is
    // there.
    return Paths::exists(resources) ? resources + "/Viewer/index.html" : "";
}

}  // namespace

// Each key is written on every call, with a fallback where a probe has nothing, so a reader can
// count on the report's shape. Optional parts are tested before use.
nlohmann::json cliDoctor(DeskCore& wm, const std::string& socketPath) {
    using json = nlohmann::json;
    json report = json::object();
    report["ax_trusted"] = AXIsProcessTrustedWithOptions(false);
    report["dock_expose"] = wm.dormancy->dockExposeState.value_or("never heard");
    report["dock_expose_probe_pid"] = wm.dormancy->dockObservedPid;
    DeskServiceParts& services = deskServiceParts(wm);
    // Both the probes and their callback may be unset; either way the report carries an empty
    // object.
    report["agents"] = services.doctorProbes && services.doctorProbes->agents ? services.doctorProbes->agents() : json::object();
    AudioSpectrum& spectrum = AudioSpectrum::shared();
    report["audio_spectrum"] = {{"state", spectrum.state()}, {"bands", 16}, {"hearing", spectrum.hearing()}};
    report["soft_volume"] = SoftVolume::shared().status();
    // Without a registry the modifiers print as those of 0 and the count is 0.
    const Hotkeys::Registry* hotkeys = Hotkeys::shared();
    report["hyper"] = Hotkeys::pretty(hotkeys ? hotkeys->hyperMods() : 0);
    report["bindings_registered"] = hotkeys ? hotkeys->chords().size() : 0;
    report["radii_tier_available"] = PrivateSL::tierAvailable();
    std::vector<std::string> radii;
    for (const auto& [id, record] : wm.windows) {
        // Windows without an Accessibility element are left out. For the rest, "fallback" marks a
        // window with no radius of its own, and a radius of 11.6 prints as 12.
        if (!record.element) continue;
        radii.push_back(record.appName + "=" +
                        (record.cornerRadius ? fmt::format("{:.0f}", *record.cornerRadius) : std::string("fallback")));
    }
    // Sorted by text, since the window table is not in order of application name and the list
    // would otherwise be hard to compare between runs.
    std::sort(radii.begin(), radii.end());
    report["radii"] = radii;
    const Thermals thermals;
    // -1 stands for no reading, here and for soc_temp below.
    report["cpu_temp"] = thermals.read().value_or(-1);
    // Read once, so that the core loads and the network rates come from the same sample.
    const std::optional<Metrics::Sample> sample = services.readings->latest();
    json cores = json::array();
    // Loads are fractions and are reported as whole percentages: 0.374 becomes 37. Without a
    // sample the list stays empty.
    if (sample)
        for (double load : sample->cores) cores.push_back(int64_t(std::round(load * 100)));
    report["cores"] = cores;
    json memTop = json::array();
    // Bytes are divided by 1048576 and the rest is dropped, so 1500000000 bytes show as 1430.
    for (const auto& process : Metrics::topMemory(6))
        memTop.push_back({{"name", process.name}, {"mb", int64_t(process.bytes / 1048576)}});
    report["mem_top"] = memTop;
    // 0 can mean an idle network or no sample at all; an empty `cores` list goes with the second.
    report["net_rx_bps"] = sample ? int64_t(sample->netRx) : 0;
    report["net_tx_bps"] = sample ? int64_t(sample->netTx) : 0;
    report["soc_temp"] = thermals.readSoC().value_or(-1);
    json fans = json::array();
    for (const auto& fan : SMCFans().read()) fans.push_back({{"label", fan.label}, {"rpm", fan.rpm}});
    report["fans"] = fans;
    report["dormant"] = wm.dormant;
    report["update_feed"] = UpdateChecker::feedURL();
    // A path given by the caller wins over the server's default.
    report["socket"] = socketPath.empty() ? SocketServer::socketPath() : socketPath;
    report["ai_providers"] = services.deskUsage->service ? ServiceReports::aiDoctorRows(services.deskUsage->service->snapshot())
                                                   : json::array();
    // Asked once and reused below. When it is true the probes are known to exist, so
    // viewer_document needs to test only its own callback.
    const bool viewerOpen = services.doctorProbes && services.doctorProbes->viewerOpen && services.doctorProbes->viewerOpen();
    report["viewer_open"] = viewerOpen;
    report["bar_tap_armed"] = wm.barTap && wm.barTap->armed();
    report["mouse_focus"] = wm.mouseFocus->mouseFocusOn;
    report["viewer_document"] =
        viewerOpen && services.doctorProbes->viewerDocument ? services.doctorProbes->viewerDocument() : std::string();
    report["viewer_assets"] = viewerAssets();
    return report;
}

}  // namespace vorn::ServiceVerbs
