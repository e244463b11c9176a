#pragma once
// The user's Trash as the freedesktop desktops keep it: the item moves to ~/.local/share/Trash/files
// under a free name and its origin and deletion time go to info/<name>.trashinfo, so a file manager
// can put it back. Only items on the home folder's file system are moved.
#include <string>

#include "VornCore/Result.h"

namespace vorn::Trash {

// The Trash folder ("~/.local/share/Trash", or $XDG_DATA_HOME/Trash).
std::string folder();
// Moves the file or folder to the Trash: the name it has there, or why not.
Result<std::string, std::string> move(const std::string& path);

}  // namespace vorn::Trash
