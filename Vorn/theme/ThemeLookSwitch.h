#pragma once
// The look in force and switching to a look through the desk's looks.
#include <optional>
#include <string>

#include "VornCore/theme/Palette.h"
#include "VornCore/theme/ThemeLook.h"

namespace vorn {

// What a look switch asks of the desk; the desk's looks (DeskLooks, Vorn/desk) implement it.
class ThemeLookHost {
public:
    virtual ~ThemeLookHost() = default;
    // Whether a switch is also written to the configuration, or holds for this run only.
    enum class Persistence { thisRunOnly, saved };
    virtual void setPlain(bool on, Persistence persistence) = 0;
    virtual void setCassette(bool on, Persistence persistence) = 0;
    // A palette by its qualified name.
    virtual void setTheme(const std::string& qualifiedName) = 0;
    virtual void setThemeFamily(ThemeFamily family) = 0;
};

namespace ThemeLooks {
// Plain, else cassette, else the current palette's family.
ThemeLook current();
// Switches to `look` (and to `palette` when given) through `host`; nothing without a host.
void apply(ThemeLook look, ThemeLookHost* host, const std::optional<Palette>& palette = std::nullopt);
}  // namespace ThemeLooks

}  // namespace vorn
