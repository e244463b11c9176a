/*
 * Supplies the shell script that replaces the installed bundle, and the name test for a bundle
 * taken from an archive. The script's steps depend on their order: nothing is moved until the old
 * process has gone, and the backup is deleted only after the copy succeeded.
 */
#include "VornCore/update/SwapScript.h"

#include <algorithm>

namespace vorn::SwapScript {

// Exit 2 means the wait ran out and exit 1 that the old bundle could not be moved; both leave the
// download in place. After a failed copy the restored old bundle is started and the download is
// still removed.
std::string text() {
    return "#!/bin/sh\n"
           "# Wait for Vorn to go before touching its bundle; a pid that never goes (or was reused) stops\n"
           "# the update after the limit, leaving the download in place.\n"
           "PID=\"$1\"\n"
           "BUNDLE=\"$2\"\n"
           "NEW=\"$3\"\n"
           "DOWNLOAD=\"$4\"\n"
           "LIMIT=\"${5:-600}\"\n"
           "n=0\n"
           "while kill -0 \"$PID\" 2>/dev/null; do\n"
           "  n=$((n + 1))\n"
           "  if [ \"$n\" -gt \"$LIMIT\" ]; then exit 2; fi\n"
           "  sleep 0.2\n"
           "done\n"
           "BAK=\"$BUNDLE.replaced-$$\"\n"
           "# Move aside rather than delete: if the copy fails the old app goes straight back, so an\n"
           "# interrupted update can never leave no app at all.\n"
           "mv -- \"$BUNDLE\" \"$BAK\" || exit 1\n"
           "if cp -a -- \"$NEW\" \"$BUNDLE\"; then\n"
           "  rm -rf -- \"$BAK\"\n"
           "else\n"
           "  rm -rf -- \"$BUNDLE\"\n"
           "  mv -- \"$BAK\" \"$BUNDLE\"\n"
           "fi\n"
           "setsid \"$BUNDLE/bin/vorn\" </dev/null >/dev/null 2>&1 &\n"
           "rm -rf -- \"$DOWNLOAD\"";
}

bool isBundleName(const std::string& name) {
    // A bare ".app" has exactly four characters and is refused, so something must precede the
    // suffix.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".app") != 0) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '_' || c == '-';
    });
}

}  // namespace vorn::SwapScript
