#pragma once
// The user's login shell, through which the holder starts every program.
#include <string>

namespace quon {

// SHELL when it is valid UTF-8, absolute, names one of zsh, bash, sh, dash or ksh and exists;
// otherwise /bin/zsh when that exists, else /bin/sh (which every POSIX system has).
std::string choose_login_shell();

}  // namespace quon
