#pragma once
// The transcript's small markdown engine: one item's text turned into styled text line by line.
// Every source line is its own paragraph; fences are coloured code; tables become text tables;
// headings, rules, bullet and numbered items with hanging indents; inline bold, code and italics.
// What is not recognised is shown as typed. Also the link marking of rendered bodies.
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/agenttile/StyledText.h"
#include "VornCore/agenttile/Syntax.h"

namespace vorn::StreamRender {

StyledText markdown(std::string_view text, const Tint& colour);
// Inline markup of one line ("**bold**", "`code`", "*italic*").
StyledText inlineText(std::string_view line, const Tint& colour, double size);
void italicise(StyledText& text, double size);
StyledText table(const std::vector<std::vector<std::string>>& rows, const Tint& colour);
std::vector<std::string> cells(std::string_view line);
bool isTableRule(std::string_view line);
// Marks web links and file paths: `vornLink`, accent 1, underlined. `home` expands "~".
StyledText linkify(const StyledText& body, std::string_view home);

// The colour of a syntax token kind.
Tint syntaxTint(Syntax::Kind kind);
// Colours the tokens of `line` in `lang` in `out`, the line's text starting at UTF-16 offset `shift`.
void colourTokens(StyledText& out, std::int32_t shift, std::string_view line, Syntax::Lang lang);

// Spaces and tabs trimmed from both ends.
std::string_view trimmedBlanks(std::string_view text);
// The last path component ("a/b/c.swift" -> "c.swift").
std::string lastComponent(std::string_view path);

}  // namespace vorn::StreamRender
