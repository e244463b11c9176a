#pragma once
// The texts the agent tile shows while a terminal agent works or waits: the live row's status and
// clock, and the prompts pinned below the transcript (PERMIT, PICK, SCREEN, SORLET) with their pills.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/agents/SorletRefusal.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn::PinnedPrompts {

// "59S", "1M 0S", "62M 5S".
std::string elapsed(long long seconds);
// spinner + two blanks + tool label, whichever exists, else "THINKING…".
std::string liveStatus(const std::optional<std::string>& spinner, const std::optional<std::string>& toolLabel);
// The newest open tool item's "TAG · text", of its text the first line.
std::optional<std::string> toolLabel(const std::vector<AgentStream::Item>& items);

// The PERMIT prompt of a permission question (time `at`).
AgentStream::Item permit(const SessionControls::Permission& permission, Date at);

struct Pick {
    AgentStream::Item item;
    std::vector<std::optional<int>> buttons;  // option index per pill; none for the escape pill
};
Pick pick(const ScreenPicker::Picker& picker, const std::string& name);

// The SCREEN prompt over the last lines of a screen nothing else reads.
AgentStream::Item unread(const std::vector<std::string>& lines, const std::string& name);
// The bytes of the SCREEN prompt's pills 0…3 (4 reveals the terminal instead).
std::optional<Bytes> screenKeys(int index);
inline const std::vector<std::string> kScreenPills{"\u21B5 ENTER", "\u2191", "\u2193", "ESC", "GO TO TERMINAL"};

// The SORLET prompt (none when `armed` says the names are armed).
std::optional<AgentStream::Item> sorlet(const SorletRefusal& refusal, const std::string& name, bool armed);
std::string sorletKey(long long pid, const std::vector<std::string>& names);
std::string sorletRetry(const std::vector<std::string>& names);

bool isScreenTag(const std::string& tag);

}  // namespace vorn::PinnedPrompts
