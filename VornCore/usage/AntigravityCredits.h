#pragma once
// The Antigravity IDE's credit balance as its state store keeps it: Base64 text wrapping
// protocol-buffer entries whose rows wrap further Base64, read with a minimal walker of the
// protocol-buffer encoding, and the status the usage meters show for it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/usage/AIUsage.h"

namespace vorn::AntigravityCredits {

inline constexpr std::string_view key = "antigravityUnifiedStateSync.modelCredits";
inline constexpr std::string_view available = "availableCreditsSentinelKey";
inline constexpr std::string_view minimum = "minimumCreditAmountForUsageKey";

struct ProtoField {
    int64_t number = 0;
    int64_t fieldType = 0;  // 0 varint, 2 length-delimited
    uint64_t varint = 0;
    std::string bytes;
};

// The fields of a message in order; malformed input (a cut varint, a length past the end, a type
// other than 0 or 2) ends the walk, keeping the fields read before it.
std::vector<ProtoField> protoFields(std::string_view bytes);
// Standard-alphabet Base64 without tolerance: blanks, line ends or missing padding refuse it.
std::optional<std::string> strictBase64(std::string_view text);
// Credit name to value; empty when nothing could be read. Values of 2^63 and more are held at the
// largest signed value.
std::map<std::string, int64_t> parseModelCredits(std::string_view value);
// The status for a stored value (none: no value in the store); `modifiedAgo` is the store file's
// age in seconds when it is known.
AIUsage::Status status(const std::optional<std::string>& value, std::optional<double> modifiedAgo);
// The SQLite URI of a store path: "file:" and the path with "?", "#" and "%" percent-encoded (SQLite
// would read them as the start of the query, the fragment or an escape), then `query`.
std::string storeURI(std::string_view path, std::string_view query);

}  // namespace vorn::AntigravityCredits
