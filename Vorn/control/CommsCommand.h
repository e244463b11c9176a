#pragma once
// The control socket's `comms` verb: lists the filed banners, switches the watcher, clears the queue
// and sets an application's route. Main thread.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"

namespace vorn {

class CommsWatcher;

namespace CommsCommand {

CommandResult run(CommsWatcher& watcher, const std::vector<std::string>& words);

}  // namespace CommsCommand

}  // namespace vorn
