#pragma once
// Tests that decide whether a text looks as if it holds a credential: an API key or token of a known
// shape, a private key, a password or key assignment, or one random-looking high-entropy word. Used to
// keep secrets out of replies, drafts and pasted prompts. Pure and total; callable from any thread.
#include <string_view>

namespace vorn::SecretSniff {

// The pasteboard type password managers add beside a copied password; a pasteboard listing it counts
// as secret without its text being read (the callers make that test).
inline constexpr std::string_view concealedType = "org.nspasteboard.ConcealedType";

// The paste test: the text as one unit (a token shape anywhere, else random-looking as a whole).
bool looksSecret(std::string_view text);
// The chat test: the paste test, then every white-space separated word on its own.
bool chatLooksSecret(std::string_view text);
// One token of at least 16 characters mixing three classes, with no space, slash, UUID form or
// five-letter lower-case run.
bool randomLooking(std::string_view token);
// One word of a chat; links, e-mail addresses, paths, file names, dates, phone numbers and amounts
// are excused.
bool chatWordLooksSecret(std::string_view word);

}  // namespace vorn::SecretSniff
