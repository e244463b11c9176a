#pragma once
// Runs a translator fixture: a file of vendor lines, each followed by the event lines it must give,
// with checkpoints on the dialect's state, counters and open requests.
//
//   # a comment
//   > {"type":"result"}              a vendor line fed to the dialect (">" alone: an empty line)
//   {"seq":1,"source":"claude",...}  an event line it must give, as the lane writes it; "ts":"<now>"
//                                    stands for a time stamp of the current time
//   = state=IDLE dropped=1 unknown=0 unknown_types=a,b session=abc pending=r1:t1
//                                    checks after the lines so far; each key is optional
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quon-zire/translators/LaneDialect.h"

namespace quon::test {

// The dialect's open requests in a short form, compared with "pending=".
using PendingSummary = std::function<std::string(const LaneDialect&)>;

// "key:value,key:value" of a map of open requests, in key order.
std::string pairs_summary(const std::map<std::string, std::string>& pairs);

// Feeds the case file to `dialect` and reports every difference through GoogleTest.
void run_translator_case(const std::filesystem::path& file, LaneDialect& dialect, const PendingSummary& pending);

// The case files of one dialect's fixture folder, sorted by name.
std::vector<std::filesystem::path> translator_cases(const std::string& dialect);

// A test name from a case file name.
std::string case_name(const std::filesystem::path& file);

}  // namespace quon::test
