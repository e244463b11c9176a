#pragma once
// Code changes and tool output as transcript text: the change summary with added and removed counts,
// the unfoldable single-file diff whose lines carry review references, and dimmed, syntax-coloured
// tool output.
#include <string_view>

#include "VornCore/agenttile/StyledText.h"
#include "VornCore/agenttile/Syntax.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn::StreamRender {

inline constexpr std::size_t maxDiffLines = 80;

StyledText counts(long long plus, long long minus);
StyledText changeBody(const AgentStream::Item& item, bool expanded);
StyledText toolOutput(std::string_view output, Syntax::Lang lang);

}  // namespace vorn::StreamRender
