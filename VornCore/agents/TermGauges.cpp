/*
 * Formats the gauge texts and builds the key and path for a transcript, all without touching the
 * file system.
 */
#include "VornCore/agents/TermGauges.h"

#include <algorithm>

namespace vorn::TermGauges {

// Integer division rounds down: 1572864 bytes, one and a half mebibytes, reads "RAM 1 MB".
std::string ramText(std::uint64_t residentBytes) { return "RAM " + std::to_string(residentBytes / 1048576) + " MB"; }

std::string ctxText(const ContextGauge& gauge) {
    return "CTX " + ContextGauge::compact(gauge.used) + (gauge.known ? "" : "?");
}

double ctxFraction(const ContextGauge& gauge) {
    // Keeps a zero window from being divided by.
    if (gauge.window < 1) return 0;
    return std::min(double(gauge.used) / double(gauge.window), 1.0);
}

std::string stamp(std::string_view path, std::uint64_t size, std::int64_t modifiedSeconds) {
    return std::string(path) + "|" + std::to_string(size) + "|" + std::to_string(modifiedSeconds);
}

std::string transcriptPath(std::string_view home, std::string_view cwd, std::string_view sessionId) {
    return std::string(home) + "/.claude/projects/" + ContextGauge::projectSlug(cwd) + "/" + std::string(sessionId) +
           ".jsonl";
}

}  // namespace vorn::TermGauges
