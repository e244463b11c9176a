#pragma once
// The argument lists the Messages tile hands the provider, one builder per verb, and the reading of a
// failed run: the status word and the failure text the tile shows. Pure.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn::MessagesVerbs {

using Args = std::vector<std::string>;

// Time-outs of the provider's verbs, in seconds.
inline constexpr double requestTimeout = 15;
inline constexpr double mediaBytesTimeout = 120;
inline constexpr double uploadTimeout = 300;

// "--source" and the sources sorted and joined only when some are asked for and the health lists sources.
Args threads(const std::set<std::string>& sources, const std::optional<MessagesProvider::Health>& health);
Args messages(const std::string& thread, const std::optional<std::string>& around);
// The time with six decimals and a point, whatever the process's locale.
Args seen(const std::string& thread, double lastTS);
Args mediaBytes(const std::string& id);
Args search(const std::string& query);
Args send(const std::string& thread, const std::vector<std::string>& files, const std::optional<std::string>& replyTo);
Args upload(const std::string& name, const std::optional<std::string>& thread);
Args react(const std::string& thread, const std::string& message, const std::optional<std::string>& emoji);
Args status(const std::string& sendID);

// The word for an exit status: "ok", "bad input", …, "provider not found", else "exit N".
std::string statusWord(std::int32_t status);
// `doing` ": " and the provider's own "error" / "reason" from its output, else the status word.
std::string failureText(std::string_view doing, std::int32_t status, std::string_view output);

// The first non-empty piece of a conversation id split at "/" (empty when it has none).
std::string sourceOf(std::string_view threadID);
// The sources to reload for a batch of changed conversations: empty (all) unless every id names one.
std::set<std::string> reloadSources(const std::set<std::string>& changed);

// The words a provider line runs first, after any leading environment assignments ("TOKEN=x run" gives
// "run"), for log lines that must not show a secret.
std::string programWord(std::string_view providerLine);

}  // namespace vorn::MessagesVerbs
