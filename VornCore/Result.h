#pragma once
// A value or a refusal. Failures are values in this code base, not exceptions.
#include <tl/expected.hpp>

namespace vorn {

template <class T, class E>
using Result = tl::expected<T, E>;

using tl::unexpected;

}  // namespace vorn
