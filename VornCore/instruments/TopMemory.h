#pragma once
// The grouping and naming rules of the top-memory reader: processes grouped by display name with
// their footprints summed, and the name of a process whose own name is a version number.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/metrics/Metrics.h"

namespace vorn::TopMemory {

// At most n groups, largest first; a group's pid is the first process of that name in listing
// order; equal sizes are ordered by name. Rows with no bytes or no name are left out.
std::vector<Metrics::ProcMem> group(const std::vector<Metrics::ProcMem>& processes, int n);

// Whether a short name is made only of digits and full stops (an executable kept in a folder per
// version, such as "2.1.3").
bool looksLikeVersion(const std::string& name);

// The name shown for a process whose short name looks like a version: the last folder of the
// executable's path that is not a packaging folder or a version itself; the short name otherwise.
std::string versionedName(const std::string& shortName, const std::string& executablePath);

}  // namespace vorn::TopMemory
