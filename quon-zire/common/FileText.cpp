/*
 * Reads in pieces until end of file instead of asking for the size first, because /proc entries
 * commonly report a size of zero.
 */
#include "quon-zire/common/FileText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quon {

std::string read_file_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read; nothing was lost, so repeat it.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace quon
