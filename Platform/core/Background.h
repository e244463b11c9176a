#pragma once
// Work that may run alongside other work of its kind (the stand-in for a global concurrent dispatch
// queue): each job runs on a thread of its own, labelled, and reports back by posting to a run loop.
#include <string>

#include "Platform/core/RunLoop.h"

namespace vorn::Background {

void run(const std::string& label, Job job);

}  // namespace vorn::Background
