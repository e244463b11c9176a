#pragma once
// The short line above the prompt field that says what a paste would insert: where the clip came
// from, what it is, how old it is and a glimpse of it (never of a secret), marked suspect when stale.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct ClipVibe {
    std::string line;
    bool suspect = false;
    bool operator==(const ClipVibe&) const = default;

    static constexpr std::chrono::seconds staleAfter{600};
    static constexpr std::string_view remoteType = "com.apple.is-remote-clipboard";
    static constexpr std::string_view chromeSourceType = "org.chromium.source-url";
    static constexpr std::string_view imageTypes[]{"public.png", "public.tiff", "public.jpeg", "public.heic",
                                                   "com.compuserve.gif"};

    static ClipVibe read(const std::optional<std::string>& text, const std::vector<std::string>& types,
                         const std::optional<std::string>& sourceURL,
                         std::optional<std::chrono::system_clock::time_point> changedAt,
                         std::chrono::system_clock::time_point now);
};

}  // namespace vorn
