/*
 * Asks getaddrinfo for a host's addresses and turns each into text, failing as a whole when one of
 * them cannot be converted.
 */
#include "Platform/net/NameResolver.h"

#include <netdb.h>
#include <sys/socket.h>

namespace vorn::NameResolver {

Result<std::vector<std::string>, std::string> addresses(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo could list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0)
        return tl::unexpected(std::string(::gai_strerror(rc)));
    std::vector<std::string> out;
    std::string failure;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (int rc = ::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST); rc != 0) {
            failure = ::gai_strerror(rc);
            // Leaves the loop instead of returning, so the list is still freed; the texts gathered
            // so far are discarded.
            break;
        }
        out.emplace_back(text);
    }
    ::freeaddrinfo(found);
    if (!failure.empty()) return tl::unexpected(failure);
    if (out.empty()) return tl::unexpected(std::string("no address"));
    return out;
}

}  // namespace vorn::NameResolver
