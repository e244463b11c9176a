/*
 * Reads the port override from the environment and falls back to the built-in port for anything
 * else.
 */
#include "Vorn/agents/RemotePort.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "VornCore/agents/RemoteViewer.h"

namespace vorn {

uint16_t remoteServerPort() {
    const char* over = std::getenv("VORN_REMOTE_PORT");
    if (!over || !*over) return RemoteViewer::port;
    unsigned value = 0;
    const char* end = over + std::strlen(over);
    auto [at, error] = std::from_chars(over, end, value);
    // The whole text must be a number from 1 to 65535: "80a", "0" and "65536" all give the usual
    // port.
    if (error != std::errc() || at != end || value == 0 || value > 65535) return RemoteViewer::port;
    return static_cast<uint16_t>(value);
}

}  // namespace vorn
