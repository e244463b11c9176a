#pragma once
// The window server's private framework (SkyLight) as far as the application uses it: the main
// connection and a window query whose iterator answers each window's number and resolved corner
// radii. It is opened by its path and its symbols are looked up by name, like dlopen and dlsym:
// absent when the desk has the framework switched off, or for any other path or name. Query and
// iterator objects release themselves when the last reference goes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/desk/CGGeometry.h"

namespace vorn {

struct SLSWindowQuery;
struct SLSWindowIterator;
using SLSWindowQueryRef = std::shared_ptr<SLSWindowQuery>;
using SLSWindowIteratorRef = std::shared_ptr<SLSWindowIterator>;

using SLSMainConnectionIDFunction = int32_t (*)();
using SLSWindowQueryWindowsFunction = SLSWindowQueryRef (*)(int32_t connection, const std::vector<int32_t>& windows,
                                                            int32_t options);
using SLSWindowQueryResultCopyWindowsFunction = SLSWindowIteratorRef (*)(const SLSWindowQueryRef& query);
using SLSWindowIteratorAdvanceFunction = bool (*)(const SLSWindowIteratorRef& iterator);
using SLSWindowIteratorGetWindowIDFunction = uint32_t (*)(const SLSWindowIteratorRef& iterator);
using SLSWindowIteratorGetResolvedCornerRadiiFunction = CGSize (*)(const SLSWindowIteratorRef& iterator);

inline constexpr const char* kSkyLightPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";

// dlopen: a handle for the framework's path while the desk offers it, else nullptr.
void* openPrivateFramework(const std::string& path);
// dlsym: the entry point of that name (cast it to the matching function type above), else nullptr.
void* lookupPrivateSymbol(void* handle, const std::string& symbol);

}  // namespace vorn
