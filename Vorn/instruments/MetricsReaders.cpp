// The metrics sampler's on-demand readers: the Wi-Fi link, the mounted volumes, processes by memory
// footprint and the processor clusters, each read afresh from the kernel's files.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "Platform/desk/NSRunningApplication.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "VornCore/instruments/ProcText.h"
#include "VornCore/instruments/TopMemory.h"

namespace vorn::Metrics {

namespace {

// Splits at runs of blanks and tabs, so leading, doubled and trailing ones give no empty words. A
// line break is not a separator; callers cut out a single line first.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads the number a word begins with and ignores what follows it, so "-56." gives -56. Words that
// are empty, longer than 32 characters or without a leading number give nullopt.
std::optional<double> decimal(const std::string& w) {
    if (w.empty() || w.size() > 32) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str()) return std::nullopt;
    return v;
}

// Mount paths write blanks and backslashes as three-digit octal escapes ("\040").
std::string unescapeMount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool octal = s[i] == '\\' && i + 3 < s.size();
        for (size_t k = 1; octal && k <= 3; ++k) octal = s[i + k] >= '0' && s[i + k] <= '7';
        if (octal) {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal
            // digits after it is copied as it stands.
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool isNetworkFS(const std::string& type) {
    static const std::set<std::string> kinds{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "afs", "9p"};
    return kinds.count(type) > 0;
}

std::string lastComponent(const std::string& path) {
    // The root would otherwise come out as an empty name, since nothing follows its slash.
    if (path == "/") return "/";
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The display name of a process: a desk application's own name first, else its short name, with
// the version-number rule applied to the executable's path.
std::optional<std::string> displayName(pid_t pid, const MachineFiles& files) {
    if (auto app = NSRunningApplication::withProcessIdentifier(pid))
        if (app->localizedName && !app->localizedName->empty()) return *app->localizedName;
    auto comm = files.text("proc/" + std::to_string(pid) + "/comm");
    if (!comm) return std::nullopt;
    std::string name = ProcText::firstLine(*comm);
    if (name.empty()) return std::nullopt;
    if (!TopMemory::looksLikeVersion(name)) return name;
    std::string exe = files.executable(pid);
    // Without a readable executable path the version-like short name is still better than dropping
    // the process, which is what nullopt leads to in topMemory.
    if (exe.empty()) return name;
    return TopMemory::versionedName(name, exe);
}

}  // namespace

LinkReader machineLink(const MachineFiles& files) {
    // A file tree rooted elsewhere gets no reader, so its figures are not mixed with those of this
    // machine's own radio.
    if (files.root() != "/") return nullptr;
    return [](const std::string& name, WirelessLink::Depth depth) { return WirelessLink::read(name, depth); };
}

WiFiReading readWiFi(const MachineFiles& files, const LinkReader& link, WirelessLink::Depth depth,
                     const std::optional<std::string>& interfaceName) {
    WiFiReading reading;
    WiFiInfo& info = reading.info;
    // An absent name asks for a search, while a given but empty one means the caller has searched
    // already and found none.
    std::string name = interfaceName ? *interfaceName : Sampler::wifiInterface(files);
    if (name.empty()) {
        reading.problem = kNoWirelessInterface;
        return reading;
    }
    info.interfaceName = name;
    std::string net = "sys/class/net/" + name + "/";
    auto flags = files.text(net + "flags");
    // The file holds a hexadecimal number whose lowest bit says that the interface is up: 0x1003 &
    // 1 is 1. A missing file counts as off.
    info.powered = flags && (std::strtoul(flags->c_str(), nullptr, 16) & 1u);
    if (auto mac = files.text(net + "address")) {
        std::string m = ProcText::firstLine(*mac);
        if (!m.empty()) info.mac = m;
    }
    // "  wlan0: 0000   54.  -56.  -256 …": status, link quality, signal level (dBm), noise (dBm).
    auto text = files.text("proc/net/wireless").value_or("");
    size_t at = text.find(name + ":");
    if (at != std::string::npos) {
        // On a last line without a line break, find gives npos and the length becomes huge, which
        // substr cuts to the end of the text.
        std::string line = text.substr(at + name.size() + 1, text.find('\n', at) - at - name.size() - 1);
        auto w = words(line);
        if (w.size() >= 4) {
            // A level of 0 counts as no reading, and so does a noise of 0 or -256; the fields then
            // stay unset.
            if (auto level = decimal(w[2]); level && int(*level) != 0) info.rssi = int(*level);
            if (auto noise = decimal(w[3]); noise && int(*noise) != 0 && int(*noise) != -256) info.noise = int(*noise);
        }
    }
    // The rest of the link (name, access point, rate, channel) only the wireless stack knows; a
    // radio that is off has no link to ask about.
    if (info.powered && link) {
        WirelessFacts facts = link(name, depth);
        WirelessRules::describe(facts, info);
        if (!facts.error.empty()) reading.problem = name + ": " + facts.error;
    }
    // Judged last, after describe has worked on info. A signal level still listed for a radio that
    // is off does not make a link.
    info.associated = info.powered && info.rssi.has_value();
    return reading;
}

// Without a reader the machine's own is used, which is itself null for a tree rooted elsewhere.
// The problem text is dropped here.
WiFiInfo wifi(const MachineFiles& files, const LinkReader& link) {
    return readWiFi(files, link ? link : machineLink(files), WirelessLink::Depth::full).info;
}

std::vector<Volume> volumes(const MachineFiles& files) {
    std::vector<Volume> out;
    auto mounts = files.text("proc/self/mounts");
    if (!mounts) return out;
    std::set<std::string> seen;
    size_t start = 0;
    while (start < mounts->size()) {
        size_t end = mounts->find('\n', start);
        if (end == std::string::npos) end = mounts->size();
        auto w = words(mounts->substr(start, end - start));
        start = end + 1;
        if (w.size() < 3) continue;
        // The escapes are undone after the split, so a path such as "/media/My\040Disk" stays one
        // word until its blank is restored.
        std::string device = unescapeMount(w[0]), where = unescapeMount(w[1]), type = w[2];
        bool network = isNetworkFS(type);
        if (!network && device.rfind("/dev/", 0) != 0) continue;  // kernel and memory file systems
        // The first mount listed for a path wins, even when its capacity then turns out to be
        // unreadable.
        if (!seen.insert(where).second) continue;
        auto cap = files.capacity(where);
        if (!cap || cap->total < 1) continue;
        Volume v;
        v.name = lastComponent(where);
        v.total = cap->total;
        v.free = cap->available;
        v.format = type;
        v.isBoot = where == "/";
        if (network) v.kind = "NETWORK";
        else {
            // The removable mark belongs to the whole disk, so the partition number is cut off:
            // "/dev/sda1" becomes "sda1", then "sda". Without such a file the volume counts as
            // INTERNAL.
            std::string block = lastComponent(device);
            while (!block.empty() && std::isdigit(static_cast<unsigned char>(block.back()))) block.pop_back();
            auto removable = files.text("sys/block/" + block + "/removable");
            v.kind = removable && ProcText::firstLine(*removable) == "1" ? "REMOVABLE" : "INTERNAL";
        }
        out.push_back(v);
    }
    // Orders the boot volume first, then internal, removable and network ones. Equal ranks go by
    // name, and the stable sort keeps equal names in mount order.
    auto rank = [](const Volume& v) {
        if (v.isBoot) return 0;
        if (v.kind == "INTERNAL") return 1;
        if (v.kind == "NETWORK") return 3;
        return 2;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Volume& a, const Volume& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.name < b.name;
    });
    return out;
}

std::vector<ProcMem> topMemory(int n, const MachineFiles& files) {
    if (n <= 0) return {};
    std::vector<ProcMem> rows;
    for (pid_t pid : files.pids()) {
        auto status = files.text("proc/" + std::to_string(pid) + "/status");
        // A process can end between the listing and this read; it is passed over.
        if (!status) continue;
        auto values = ProcText::keyedValues(*status);
        // Counts anonymous memory, resident or swapped out, and leaves out file-backed pages,
        // which processes may share. Kernel threads have neither figure, come to 0 and are skipped
        // before a name is looked up.
        double bytes = double(values["RssAnon"]) + double(values["VmSwap"]);
        if (bytes <= 0) continue;
        auto name = displayName(pid, files);
        if (!name) continue;
        rows.push_back(ProcMem{int32_t(pid), *name, bytes});
    }
    // The limit goes to group together with the full list, so no process is cut off before the
    // grouping.
    return TopMemory::group(rows, n);
}

std::optional<PerfLevel> perfLevel(int level, const MachineFiles& files) {
    if (level < 0) return std::nullopt;
    // Clusters are told apart by their processors' top frequency, fastest first; a machine without
    // frequency figures is one cluster.
    std::map<double, int, std::greater<double>> clusters;
    for (const auto& name : files.list("sys/devices/system/cpu")) {
        // Takes "cpu0" or "cpu12" but not neighbours such as "cpufreq" and "cpuidle", which do not
        // name a processor.
        if (name.size() < 4 || name.rfind("cpu", 0) != 0 ||
            !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        auto freq = files.text("sys/devices/system/cpu/" + name + "/cpufreq/cpuinfo_max_freq");
        double f = freq ? decimal(ProcText::firstLine(*freq)).value_or(0) : 0;
        // Four processors at 4800000 and eight at 3600000 make two clusters: level 0 then gives 4,
        // level 1 gives 8 and level 2 gives nullopt.
        clusters[f] += 1;
    }
    // The test on the size matters: where no processor has a figure, the entry at 0 is the only
    // cluster and must stay.
    if (clusters.size() > 1) clusters.erase(0.0);  // processors without figures do not make a cluster
    if (level >= int(clusters.size())) return std::nullopt;
    auto it = clusters.begin();
    std::advance(it, level);
    if (it->second < 1) return std::nullopt;
    return PerfLevel{"CORES", it->second};
}

}  // namespace vorn::Metrics
