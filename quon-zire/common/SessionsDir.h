#pragma once
// The one directory where every session keeps its record, socket and logs.
#include <optional>
#include <string>

#include "quon-zera/Result.h"

namespace quon {

// The sessions directory: VORN_SESSIONS_DIR when set and not empty (byte for byte), else
// "Library/Application Support/Vorn/sessions" under the user's home. Resolved anew at each call;
// never touches the file system beyond the password database.
std::string sessions_dir();

// The user's home: HOME when it is set, not empty and valid UTF-8, else the home directory of the
// password database entry of the real user id. Never a shared directory: when neither exists the
// answer is empty.
std::optional<std::string> user_home();

// Creates the directory and its missing parents (mode 0700), then makes sure that it is a real directory (not a
// symbolic link) owned by this user, and sets its mode to 0700. A refusal says what is wrong.
Result<void, std::string> prepare_sessions_dir(const std::string& dir);

}  // namespace quon
