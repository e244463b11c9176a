#pragma once
// The "Add web panel…" prompt's input: the name in upper case, the address with "https://" put in
// front when it names no scheme, and only http and https addresses with a host accepted, so a
// "javascript:" or "file:" address never becomes a panel.
#include <string>
#include <variant>

namespace vorn::PanelAddress {

struct Empty {};  // a field was empty: the prompt ends silently
struct Bad {
    std::string address;  // as it would have been stored
};
struct Accepted {
    std::string name;
    std::string url;
};
using Outcome = std::variant<Empty, Bad, Accepted>;

Outcome read(const std::string& nameField, const std::string& addressField);
// http:// or https:// (any letter case) followed by a host, with no blanks or control characters.
bool isWebAddress(const std::string& address);

}  // namespace vorn::PanelAddress
