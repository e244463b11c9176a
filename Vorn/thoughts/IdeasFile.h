#pragma once
// The ideas file on disk: finding a project's root, reading its <root>/.drane/IDEAS.md, changing it in
// a read-modify-write step and promoting an idea to a spec file. People, agents and other tools edit
// the same file, so a change is written only when nothing else changed the file since it was read
// (else the step runs again), and a file that exists but cannot be read is never written over.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "VornCore/Result.h"
#include "VornCore/ideas/Ideas.h"

namespace vorn::Ideas {

// The nearest folder at or above `folder` holding ".vell", ".git" or ".drane" (the file-system root
// never counts); the standardized folder itself when there is none.
std::string projectRoot(const std::string& folder);

// The ideas of a project, numbered; an empty document when the file is missing or unreadable.
Doc load(const std::string& root);

// The ideas of a project, numbered: empty when there is no file; nothing when the file is there but
// cannot be read or is not UTF-8 text.
std::optional<Doc> readable(const std::string& root);

// Runs `change` on the freshly read document and writes the result when its text differs (or the file
// does not exist yet). Refuses, with nothing written, a file that cannot be read or is not UTF-8 text.
Result<void, std::string> updateDoc(const std::string& root, const std::function<void(Doc&)>& change);

// The same, giving back what the change returned (from the try that was written).
template <class Change>
auto update(const std::string& root, Change&& change) -> Result<std::invoke_result_t<Change, Doc&>, std::string> {
    using R = std::invoke_result_t<Change, Doc&>;
    if constexpr (std::is_void_v<R>) {
        return updateDoc(root, [&](Doc& doc) { change(doc); });
    } else {
        std::optional<R> result;
        auto done = updateDoc(root, [&](Doc& doc) { result = change(doc); });
        if (!done) return unexpected(done.error());
        return std::move(*result);
    }
}

// Writes the idea's spec scaffold (never over an existing file) and marks the idea promoted.
Result<PromoteResult, std::string> promote(const std::string& root, std::int64_t id, const std::string& date);

// Called after a change is ready and just before the file is checked and replaced (tests only).
void setUpdateHookForTesting(std::function<void(int attempt)> hook);

}  // namespace vorn::Ideas
