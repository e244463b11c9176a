#include "VornCore/agenttile/PasteCache.h"

namespace vorn::PasteCache {

bool expired(std::string_view name, bool regularFile, std::chrono::system_clock::time_point modified,
             std::chrono::system_clock::time_point now, std::chrono::seconds keep) {
    // Only files the prompt field saved: a folder or other entry that happens to carry the prefix is
    // never the prompt field's and is left alone.
    return regularFile && name.starts_with(prefix) && now - modified > keep;
}

}  // namespace vorn::PasteCache
