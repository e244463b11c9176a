/*
 * Picks the shell by testing SHELL first and falling back to fixed paths, the last of them
 * returned without a test.
 */
#include "quon-zire/holder/LoginShell.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "quon-zera/Utf8.h"

namespace quon {

std::string choose_login_shell() {
    constexpr std::array<std::string_view, 5> kKnown = {"zsh", "bash", "sh", "dash", "ksh"};
    if (const char* value = std::getenv("SHELL")) {
        std::string_view shell(value);
        if (!shell.empty() && shell.front() == '/' && is_valid_utf8(shell)) {
            // The leading slash already checked guarantees that rfind finds one: "/usr/bin/zsh"
            // leaves "zsh".
            std::string_view last = shell.substr(shell.rfind('/') + 1);
            bool known = false;
            for (auto name : kKnown) known = known || last == name;
            // F_OK asks only whether the path exists, not whether it can be executed.
            if (known && ::access(value, F_OK) == 0) return std::string(shell);
        }
    }
    if (::access("/bin/zsh", F_OK) == 0) return "/bin/zsh";
    return "/bin/sh";
}

}  // namespace quon
