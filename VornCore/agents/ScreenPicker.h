#pragma once
// Recognises the agent CLI's full-screen pickers in the plain text of its terminal screen (one line
// per row): menus with one option per line, the pointer "❯" on the current one, and a footer such as
// "Enter to confirm". Builds the keys that move the pointer and confirm. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/agents/TermZera.h"

namespace vorn::ScreenPicker {

struct Option {
    std::string label;
    std::optional<bool> checked;  // ticked, empty, or no box at all
    bool operator==(const Option&) const = default;
};

struct Picker {
    std::string title;            // up to six lines above the options, joined with " · "
    std::vector<Option> options;  // two or more
    int cursor = 0;               // the pointer's screen line, counted from the first option line
    std::optional<std::string> escape;  // what "Esc to …" does, e.g. "cancel" or "go back"
    bool operator==(const Picker&) const = default;
};

std::optional<Picker> parse(std::string_view screen);
// The keys that choose "Exit and stop …" in the CLI's "Background work is running" picker.
std::optional<Bytes> stopTasksKeys(std::string_view screen);
// Moves the pointer from one option position to another, then Return.
Bytes keys(int from, int to);
// The last `max` non-blank lines of a screen, without the CLI's empty input box and what is below it.
std::vector<std::string> tail(std::string_view screen, size_t max);
// Whether a question is still showing in the last ten lines.
bool askPickerStillUp(std::string_view screen);

// Shared with the session controls: the screen's lines, empty cells and NO-BREAK SPACEs made blanks.
std::vector<std::string> screenLines(std::string_view screen);
// A line of at least 10 box-drawing rule characters ("─", "━") and nothing else, once trimmed.
bool isRuleLine(std::string_view line);

}  // namespace vorn::ScreenPicker
