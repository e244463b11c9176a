/*
 * Checks the typed name and address of a web panel. read trims both fields, adds a scheme if
 * needed, and lets isWebAddress choose between Bad and Accepted. isWebAddress takes the address
 * apart as text, from scheme to authority to port and host, and contacts nothing.
 */
#include "VornCore/shell/PanelAddress.h"

#include <cctype>

#include "VornCore/text/UnicodeText.h"

namespace vorn::PanelAddress {

bool isWebAddress(const std::string& address) {
    std::string lower = UnicodeText::lower(address);
    size_t hostAt = 0;
    if (lower.rfind("https://", 0) == 0) hostAt = 8;
    else if (lower.rfind("http://", 0) == 0) hostAt = 7;
    else return false;
    // The whole address is scanned, so a blank in the path or query is refused too.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    // The authority: [user@]host[:port], up to the path, query or fragment.
    size_t end = address.find_first_of("/?#", hostAt);
    std::string authority = address.substr(hostAt, end == std::string::npos ? std::string::npos : end - hostAt);
    // User information goes first, since its colon would be taken for the port's: "me:pw@host:80"
    // becomes "host:80".
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host = authority, port;
    // A bracketed IPv6 host contains colons itself, so the port is looked for only after the
    // bracket: "[::1]:8080" gives host "[::1]" and port "8080".
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            port = authority.substr(close + 2);
            if (port.empty()) return false;
        }
    } else if (auto colon = authority.find(':'); colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return false;
    }
    if (host.empty()) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    // Bytes from 0x80 up are allowed so that host names in other scripts pass as UTF-8.
    for (unsigned char c : host)
        if (!(c >= 0x80 || std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '[' || c == ']' || c == ':'))
            return false;
    return true;
}

Outcome read(const std::string& nameField, const std::string& addressField) {
    std::string name = UnicodeText::upper(UnicodeText::trimWhite(nameField));
    std::string address(UnicodeText::trimWhite(addressField));
    if (name.empty() || address.empty()) return Empty{};
    if (address.find("://") == std::string::npos) address = "https://" + address;
    if (!isWebAddress(address)) return Bad{address};
    return Accepted{name, address};
}

}  // namespace vorn::PanelAddress
