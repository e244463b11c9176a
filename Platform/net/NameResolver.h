#pragma once
// Host names to numeric addresses through the system resolver (any family, stream sockets, TCP), each
// address in its numeric text form.
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::NameResolver {

// Every address of `host`, or the reason there is none (a resolver error, an empty answer, an address
// that has no numeric form).
Result<std::vector<std::string>, std::string> addresses(const std::string& host);

}  // namespace vorn::NameResolver
