#pragma once
// A value or a refusal. The holder's code reports failures as values, never as exceptions.
#include <tl/expected.hpp>

namespace quon {

template <class T, class E>
using Result = tl::expected<T, E>;

using tl::unexpected;

}  // namespace quon
