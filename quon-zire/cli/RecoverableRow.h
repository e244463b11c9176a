#pragma once
// A session that lost its holder, as `list --recoverable` offers it and `recover` judges it.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/common/BootId.h"

namespace quon {

// The row of session `id`: how it was lost ("restart", "crash", "unknown") and when, whether it can
// be resumed and why not, and the record members a recovery needs. Looks at the file system only to
// check that the working directory still is a directory.
nlohmann::json recoverable_row(const std::string& id, const nlohmann::json& record, const CurrentBoot& boot);

// Order of the recoverable listing: restart losses first, then the most recently lost (whole seconds).
bool compare_recoverable_rows(const nlohmann::json& a, const nlohmann::json& b);

// The row's line of the text listing, line feed included.
std::string recoverable_line(const nlohmann::json& row);

}  // namespace quon
