/*
 * Checks a new bundle in two independent ways: its JSON description against the running program
 * and the feed, and the header of its program file against this build's machine. Parsing never
 * fails outright; absent or unusable fields stay empty in Info, and refusal turns them into a
 * reason.
 */
#include "VornCore/update/BundleAssessment.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "VornCore/shell/SemVer.h"

namespace vorn::BundleAssessment {

Info readInfo(const std::string& text) {
    Info info;
    // With exceptions off, broken JSON yields a discarded value, which leaves both fields empty.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return info;
    if (auto it = doc.find("CFBundleIdentifier"); it != doc.end() && it->is_string()) info.identifier = it->get<std::string>();
    if (auto it = doc.find("CFBundleShortVersionString"); it != doc.end() && it->is_string())
        info.version = it->get<std::string>();
    return info;
}

std::optional<std::string> refusal(const Info& bundle, const std::string& runningIdentifier,
                                   const std::string& runningVersion, const std::string& feedVersion) {
    // An empty optional differs from every string, so a missing identifier is refused here too.
    if (bundle.identifier != runningIdentifier)
        return "the bundle identifier is " + bundle.identifier.value_or("missing") + ", not " + runningIdentifier;
    if (!bundle.version) return "the bundle carries no version";
    // The texts must match exactly: "1.2" is refused when the feed offers "1.2.0". This also means
    // the SemVer test below judges the offered version.
    if (*bundle.version != feedVersion)
        return "the bundle's version " + *bundle.version + " is not the offered " + feedVersion;
    if (!SemVer::newer(*bundle.version, runningVersion))
        return "the bundle's version " + *bundle.version + " is not newer than the running " + runningVersion;
    return std::nullopt;
}

bool isProgramFor(std::string_view header, uint16_t machine) {
    // Twenty bytes reach just past the machine field at offsets 18 and 19. The literal is split
    // because "E" would otherwise be read as another hex digit of \x7f.
    if (header.size() < 20 || header.substr(0, 4) != std::string_view("\x7f" "ELF", 4)) return false;
    const unsigned char wordSize = sizeof(void*) == 8 ? 2 : 1;
    const uint16_t probe = 1;
    unsigned char little;
    std::memcpy(&little, &probe, 1);
    const unsigned char order = little ? 1 : 2;
    if (static_cast<unsigned char>(header[4]) != wordSize || static_cast<unsigned char>(header[5]) != order) return false;
    auto half = [&](size_t at) {
        auto lo = static_cast<unsigned char>(header[at]), hi = static_cast<unsigned char>(header[at + 1]);
        // In little-endian order the bytes 3e 00 give 62, in big-endian order 00 3e does.
        return order == 1 ? uint16_t(lo | hi << 8) : uint16_t(hi | lo << 8);
    };
    uint16_t type = half(16);
    if (type != 2 && type != 3) return false;  // ET_EXEC or ET_DYN (position-independent programs)
    return half(18) == machine;
}

uint16_t thisMachine() {
#if defined(__x86_64__)
    return 62;
#elif defined(__aarch64__)
    return 183;
#elif defined(__i386__)
    return 3;
#elif defined(__arm__)
    return 40;
#elif defined(__riscv)
    return 243;
#else
    return 0;
#endif
}

}  // namespace vorn::BundleAssessment
