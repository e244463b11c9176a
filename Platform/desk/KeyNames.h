#pragma once
// Names of keys and modifiers for people driving the desk: "t", "5", "space", "left", "f1"...
// map to macOS virtual key codes (US layout); "ctrl", "alt", "shift", "cmd", "fn", "capslock" to
// event flags and the key codes of their left-hand keys.
#include <optional>
#include <string>

#include "Platform/desk/CGEvent.h"

namespace vorn::KeyNames {

std::optional<CGKeyCode> keyCode(const std::string& name);

struct Modifier {
    CGEventFlags flag;
    CGKeyCode key;
};
std::optional<Modifier> modifier(const std::string& name);

}  // namespace vorn::KeyNames
