/*
 * Gives each layout kind its display text and switches between the two kinds.
 */
#include "VornCore/layout/LayoutKind.h"

#include <array>

namespace vorn {

std::string_view label(LayoutKind k) {
    return k == LayoutKind::dwindle ? "DWINDLE" : "MASTER\u00B7C";
}

LayoutKind next(LayoutKind k) {
    return k == LayoutKind::dwindle ? LayoutKind::masterCenter : LayoutKind::dwindle;
}

}  // namespace vorn
