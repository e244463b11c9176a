#pragma once
// Text forms of enumerations: `rawValue(e)` gives the exact raw text of a case and `fromRaw<E>(text)`
// reads it back (exact, case-sensitive; none for any other text). Each enumeration specialises
// `fromRaw` and `allCases` next to its own declaration.
#include <optional>
#include <span>
#include <string_view>

namespace vorn {

template <class E>
std::optional<E> fromRaw(std::string_view raw);

// Every case of the enumeration, in declaration order.
template <class E>
std::span<const E> allCases();

// The case of E whose `rawValue` is exactly `raw`; the common body of the `fromRaw` specialisations.
template <class E>
std::optional<E> caseWithRawValue(std::string_view raw) {
    for (E e : allCases<E>()) {
        if (rawValue(e) == raw) return e;
    }
    return std::nullopt;
}

}  // namespace vorn
