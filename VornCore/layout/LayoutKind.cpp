#include "VornCore/layout/LayoutKind.h"

#include <array>

namespace vorn {

namespace {

constexpr std::array<LayoutKind, 2> kLayoutKinds = {LayoutKind::dwindle, LayoutKind::masterCenter};

}  // namespace

std::string_view rawValue(LayoutKind k) {
    return k == LayoutKind::dwindle ? "dwindle" : "masterCenter";
}

template <>
std::optional<LayoutKind> fromRaw<LayoutKind>(std::string_view raw) {
    return caseWithRawValue<LayoutKind>(raw);
}

template <>
std::span<const LayoutKind> allCases<LayoutKind>() {
    return kLayoutKinds;
}

std::string_view label(LayoutKind k) {
    return k == LayoutKind::dwindle ? "DWINDLE" : "MASTER\u00B7C";
}

LayoutKind next(LayoutKind k) {
    return k == LayoutKind::dwindle ? LayoutKind::masterCenter : LayoutKind::dwindle;
}

}  // namespace vorn
