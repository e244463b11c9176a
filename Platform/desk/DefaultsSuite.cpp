/*
 * Answers for the Dock's domain with a dictionary built from the current desk's preferences at
 * each call, so later changes need a new copy.
 */
#include "Platform/desk/DefaultsSuite.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

std::optional<CFDictionary> copyDefaultsSuite(const std::string& suiteName) {
    if (suiteName != "com.apple.dock") return std::nullopt;
    DockPreferences dock = WindowSystem::current()->dockPreferences();
    return CFDictionary{{"orientation", CFValue(dock.orientation)},
                        {"autohide", CFValue(dock.autohide)},
                        {"tilesize", CFValue(dock.tilesize)}};
}

}  // namespace vorn
