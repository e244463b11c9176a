// libFuzzer target for the preferences file: any bytes in the file give settings or a damaged copy
// kept aside, never a crash or undefined behaviour; every typed read answers a value or nothing, and a
// change made afterwards is written and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    static const FuzzFolder dir("fuzz-prefs");
    const std::string path = dir.path + "/prefs.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    {
        UserDefaults defaults(path);
        for (const char* key : {"theme", "bridge.open", "remote.hosts", "count", "softVolume.level.abc", ""}) {
            (void)defaults.contains(key);
            (void)defaults.boolValue(key);
            (void)defaults.integer(key);
            (void)defaults.number(key);
            (void)defaults.string(key);
            (void)defaults.stringArray(key);
        }
        defaults.setString("theme", "Coral");
        if (defaults.string("theme") != "Coral") std::abort();
    }
    if (UserDefaults(path).string("theme") != "Coral") std::abort();
    // Damaged copies are kept beside the file under their own names: clear them between inputs.
    std::remove((path + ".damaged").c_str());
    return 0;
}
