#pragma once
// The language of a code fence or file, and one line of code cut into coloured tokens (keywords,
// strings, comments, numbers, type names). Offsets are UTF-16 code units of the line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/text/RawValue.h"

namespace vorn::Syntax {

enum class Lang { swift, rust, js, python, shell, json, toml, yaml, go, plain };
inline constexpr RawCase<Lang> kLangCases[]{{Lang::swift, "swift"}, {Lang::rust, "rust"},   {Lang::js, "js"},
                                           {Lang::python, "python"}, {Lang::shell, "shell"}, {Lang::json, "json"},
                                           {Lang::toml, "toml"},   {Lang::yaml, "yaml"},   {Lang::go, "go"},
                                           {Lang::plain, "plain"}};
constexpr std::span<const RawCase<Lang>> rawCases(Lang) { return kLangCases; }

enum class Kind { keyword, string, comment, number, type };

struct Token {
    std::int32_t start = 0;  // half-open [start, end) in UTF-16 units
    std::int32_t end = 0;
    Kind kind = Kind::keyword;
    bool operator==(const Token&) const = default;
};

Lang langFence(std::string_view word);
Lang langPath(std::string_view path);
std::vector<Token> tokens(std::string_view line, Lang lang);
std::vector<Token> tokens(std::u16string_view line, Lang lang);

}  // namespace vorn::Syntax
