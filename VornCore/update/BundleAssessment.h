#pragma once
// Whether a verified new bundle may replace the running one: the same bundle identifier, the version
// the feed offered, newer than the one running, and a program built for this machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::BundleAssessment {

// "Info.json" of a bundle: the identifier and short version, read field by field.
struct Info {
    std::optional<std::string> identifier;  // "CFBundleIdentifier"
    std::optional<std::string> version;     // "CFBundleShortVersionString"
};
Info readInfo(const std::string& text);

// The reason the new bundle is refused; none when it passes.
std::optional<std::string> refusal(const Info& bundle, const std::string& runningIdentifier,
                                   const std::string& runningVersion, const std::string& feedVersion);

// Whether the first bytes of a file are those of an ELF executable or shared object for `machine`
// (the ELF e_machine number) of the same word size and byte order as this build.
bool isProgramFor(std::string_view header, uint16_t machine);
// The e_machine number of the machine this code was built for.
uint16_t thisMachine();

}  // namespace vorn::BundleAssessment
