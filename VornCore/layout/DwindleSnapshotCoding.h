#pragma once
// The JSON form of a dwindle tree's snapshot, as the desk state file keeps it:
//   {"id": <window number, leaves>, "ratio": <number, always>, "preserved": <bool, when remembered>,
//    "first": {...}, "second": {...}}
// Keys of absent values are left out; a null counts as absent; unknown keys are ignored.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn {

nlohmann::json encodeSnapshot(const DwindleTree::Snapshot& snapshot);

// Fails with a readable reason when the value is not an object, "ratio" is missing or not a number,
// or another key holds the wrong type ("id" must be an unsigned 32-bit integer). Nodes nested deeper
// than `DwindleTree::maxRestoreDepth` are left out rather than read.
Result<DwindleTree::Snapshot, std::string> decodeSnapshot(const nlohmann::json& json);

}  // namespace vorn
