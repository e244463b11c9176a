#pragma once
// Strict member readers shared by the desk's file codecs: a missing member (or null) is absent, a
// member of the wrong JSON type is an error, and a number with a fraction where a whole number is
// expected is an error. Also the check that keeps non-finite numbers out of written files.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

// Assigns the value of a Result to `target`, or returns its error from the enclosing function.
#define DESK_TRY(target, expr)                          \
    do {                                                \
        auto tried_ = (expr);                           \
        if (!tried_) return unexpected(tried_.error()); \
        target = std::move(*tried_);                    \
    } while (0)

namespace vorn::DeskJson {

using Error = std::string;

// The member, or nullptr when missing or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key);

Result<int64_t, Error> wholeNumber(const nlohmann::json& v, const std::string& what);
Result<uint32_t, Error> windowId(const nlohmann::json& v, const std::string& what);
Result<double, Error> number(const nlohmann::json& v, const std::string& what);
Result<bool, Error> boolean(const nlohmann::json& v, const std::string& what);
Result<std::string, Error> text(const nlohmann::json& v, const std::string& what);
Result<std::map<std::string, double>, Error> numberMap(const nlohmann::json& v, const std::string& what);

// The member that must be there.
Result<const nlohmann::json*, Error> required(const nlohmann::json& object, const char* key, const std::string& where);

// True when some number in the value is NaN or infinite: such a file would never read back.
bool hasNonFinite(const nlohmann::json& value);

}  // namespace vorn::DeskJson
