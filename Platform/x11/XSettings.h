#pragma once
// The desktop's settings as its settings manager publishes them to every toolkit (the XSETTINGS
// protocol: the owner of the selection _XSETTINGS_S<screen> keeps them in its _XSETTINGS_SETTINGS
// property). The property is any program's to write: a short, lying or unknown record ends the
// reading with what came before it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorn::x11 {

struct XSettings {
    struct Colour {
        uint16_t red = 0, green = 0, blue = 0, alpha = 0;
    };
    using Value = std::variant<int32_t, std::string, Colour>;
    std::map<std::string, Value> values;
    uint32_t serial = 0;

    static XSettings parse(std::string_view bytes);

    std::optional<int32_t> integer(const std::string& name) const;
    std::optional<std::string> text(const std::string& name) const;

    // Whether the desktop asks for animations to be left out (Gtk/EnableAnimations = 0); none
    // when the settings do not say.
    std::optional<bool> reduceMotion() const;
};

}  // namespace vorn::x11
