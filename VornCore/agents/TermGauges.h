#pragma once
// The texts of a terminal tile's gauges: resident memory in whole mebibytes, the agent's context
// in compact token counts (a "?" when the window size is assumed) and its fill, and the identity of
// the transcript file a context gauge was read from.
#include <cstdint>
#include <string>
#include <string_view>

#include "VornCore/transcripts/ContextGauge.h"

namespace vorn::TermGauges {

// Bytes read from the end of a transcript for its context gauge.
inline constexpr std::uint64_t kTailBytes = 262144;
// Largest agent session file read.
inline constexpr std::uint64_t kSessionFileCap = 1u << 20;

std::string ramText(std::uint64_t residentBytes);
std::string ctxText(const ContextGauge& gauge);
// used / window, at most 1; 0 for a window below 1.
double ctxFraction(const ContextGauge& gauge);
// "<path>|<size>|<modified seconds>": equal stamps, same file contents as far as the gauge cares.
std::string stamp(std::string_view path, std::uint64_t size, std::int64_t modifiedSeconds);
// The transcript of an agent session: <home>/.claude/projects/<slug of cwd>/<session>.jsonl.
std::string transcriptPath(std::string_view home, std::string_view cwd, std::string_view sessionId);

}  // namespace vorn::TermGauges
