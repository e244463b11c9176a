#pragma once
// Raw values of enumerations: the exact text (or number) that stands for each case in files, sockets
// and command lines. An enumeration lists its cases once, next to its own declaration, in a function
// `rawCases` that argument-dependent lookup finds:
//
//     enum class Lost { restart, crash, unknown };
//     inline constexpr RawCase<Lost> kLostCases[]{{Lost::restart, "restart"}, ...};
//     constexpr std::span<const RawCase<Lost>> rawCases(Lost) { return kLostCases; }
//
// An enumeration whose enumerator values are its raw values lists only its cases:
//
//     constexpr std::span<const LobbyRole> rawCases(LobbyRole) { return kLobbyRoles; }
//
// `rawValue(e)`, `fromRaw<E>(raw)` (exact; none for anything else) and `allCases<E>()` are then
// derived from that one list, so the forms can never drift apart.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

// One case of an enumeration and its raw value.
template <class E, class Raw = std::string_view>
struct RawCase {
    E value;
    Raw raw;
};

namespace detail {

template <class E>
using RawCaseList = decltype(rawCases(E{}));

template <class E>
using RawCaseRow = std::remove_cvref_t<decltype(*std::begin(std::declval<RawCaseList<E>>()))>;

// Whether the enumeration's cases are listed bare: their enumerator values are their raw values.
template <class E>
inline constexpr bool kRawIsEnumerator = std::is_same_v<RawCaseRow<E>, E>;

template <class E, bool = kRawIsEnumerator<E>>
struct RawOf {
    using type = std::underlying_type_t<E>;
};
template <class E>
struct RawOf<E, false> {
    using type = decltype(RawCaseRow<E>::raw);
};

template <class E>
constexpr E caseOf(const RawCaseRow<E>& row) {
    if constexpr (kRawIsEnumerator<E>) {
        return row;
    } else {
        return row.value;
    }
}

template <class E>
constexpr typename RawOf<E>::type rawOf(const RawCaseRow<E>& row) {
    if constexpr (kRawIsEnumerator<E>) {
        return static_cast<std::underlying_type_t<E>>(row);
    } else {
        return row.raw;
    }
}

}  // namespace detail

// The raw value of `e`. A value outside the list (a cast from a stray number) gives the first case's.
template <class E>
    requires std::is_enum_v<E>
constexpr typename detail::RawOf<E>::type rawValue(E e) {
    if constexpr (detail::kRawIsEnumerator<E>) {
        return static_cast<std::underlying_type_t<E>>(e);
    } else {
        const auto cases = rawCases(e);
        for (const auto& row : cases) {
            if (row.value == e) return row.raw;
        }
        return std::begin(cases)->raw;
    }
}

// The case whose raw value is exactly `raw`; none for any other value.
template <class E>
    requires std::is_enum_v<E>
constexpr std::optional<E> fromRaw(typename detail::RawOf<E>::type raw) {
    for (const auto& row : rawCases(E{})) {
        if (detail::rawOf<E>(row) == raw) return detail::caseOf<E>(row);
    }
    return std::nullopt;
}

// Every case, in the order of the list.
template <class E>
    requires std::is_enum_v<E>
std::span<const E> allCases() {
    static const std::vector<E> cases = [] {
        std::vector<E> out;
        for (const auto& row : rawCases(E{})) out.push_back(detail::caseOf<E>(row));
        return out;
    }();
    return cases;
}

}  // namespace vorn
