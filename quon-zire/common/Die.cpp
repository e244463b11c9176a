#include "quon-zire/common/Die.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "quon-zire/common/HolderVersion.h"

namespace quon {

void die(std::string_view message, int code) {
    std::string text;
    text.append(kProgramName).append(": ").append(message).push_back('\n');
    // One write, so that the line is not interleaved with other writers of the same stream.
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    std::exit(code);
}

}  // namespace quon
