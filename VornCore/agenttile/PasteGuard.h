#pragma once
// The secret-paste guard of the prompt field: whether a clipboard looks as if it holds a password,
// token or key, so that pasting it into the agent's conversation (and its transcript on disk) asks first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::PasteGuard {

// How much of a clipboard's text is read line by line: every non-empty line of the first MiB. A
// secret deep in a long paste would otherwise land in the pastes folder and the agent's transcript.
inline constexpr std::size_t scanBytes = 1 << 20;

// One text (a title line, a first line) as the secret sniffer judges it.
bool looksSecret(std::string_view text);
// The pasteboard's types and its plain text: marked concealed by a password manager, or any
// non-empty line within the scanned part looks secret.
bool clipboardLooksSecret(const std::vector<std::string>& types, const std::optional<std::string>& text);

}  // namespace vorn::PasteGuard
