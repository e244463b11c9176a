#pragma once
// The reports of the service panels (the Cloudflare dashboard and the fleet-comms panel) and the
// AI usage meters as the control socket answers them. Pure: the caller passes the state and the
// time; dates are written as ISO 8601 text in UTC without fractional seconds.
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/usage/AIUsage.h"
#include "VornCore/tollo/Tollo.h"

namespace vorn::ServiceReports {

// "2026-12-14T23:05:00Z" for seconds since 1970 (whole seconds, truncated).
std::string isoText(double seconds);

// One billing meter: fraction to three decimals, overage to cents; `rate` and `overage_usd` null
// without a rate (and the overage also when the rate covers no units).
nlohmann::json meterRow(const Cloudflare::Meter& meter);
nlohmann::json cloudflareReport(bool tokenPresent, bool open, bool scanning, const Cloudflare::Snapshot* snapshot);

// A radar older than this many seconds is stale.
inline constexpr double tolloStaleAfter = 180;
nlohmann::json tolloReport(bool enrolled, bool open, bool scanning, const Tollo::Failure* failure,
                           const Tollo::Snapshot* snapshot, double now);

// The provider rows of the doctor (windows only when there are some) and the `ai` report.
nlohmann::json aiDoctorRows(const AIUsage::Snapshot& snapshot);
nlohmann::json aiReport(const AIUsage::Snapshot& snapshot, double now);

// Where `tollo view` goes: one envelope, a channel, or a panel section.
struct TolloEnvelopeTarget {
    std::string channel;
    long long seq = 0;
    bool operator==(const TolloEnvelopeTarget&) const = default;
};
struct TolloChannelTarget {
    std::string channel;
    bool operator==(const TolloChannelTarget&) const = default;
};
struct TolloSectionTarget {
    std::string section;  // "NEEDS", "CHANNELS", "LISTEN", "LEDGER", "REQUESTS" or "ROSTER"
    bool operator==(const TolloSectionTarget&) const = default;
};
using TolloTarget = std::variant<TolloEnvelopeTarget, TolloChannelTarget, TolloSectionTarget>;
// "#ops:42" is envelope 42 of ops, "#ops" and "#ops:x" channels, "roster" (any case) a section.
// None for an unknown section, and for a channel name holding a quote or a control character: the
// name is handed to the tool's command line.
std::optional<TolloTarget> tolloTarget(const std::string& target);

}  // namespace vorn::ServiceReports
