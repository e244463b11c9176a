#pragma once
// Finds the newest refusal of the Sorlet keychain tool near the end of an agent's transcript: the tool
// refuses to prompt for secrets that are not armed for unattended reads, or reports that the Keychain's
// access control would prompt. Only the tool's own output counts (tool-result records), never text an
// agent or a user wrote, and only plain identifiers come back as names, ready to pass as arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct SorletRefusal {
    enum class Kind { notArmed, keychainACL };
    Kind kind = Kind::notArmed;
    std::vector<std::string> names;
    bool operator==(const SorletRefusal&) const = default;

    // Examines the last `lines` non-empty lines of the tail, newest first.
    static std::optional<SorletRefusal> last(std::string_view transcriptTail, size_t lines);
    // Letters, digits and underscores only, at least one.
    static bool isPlainName(std::string_view name);
};

}  // namespace vorn
