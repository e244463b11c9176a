#include "Platform/core/Background.h"

#include <pthread.h>

#include <thread>

namespace vorn::Background {

void run(const std::string& label, Job job) {
    std::thread([label, job = std::move(job)] {
        // Thread names are at most 15 characters.
        ::pthread_setname_np(::pthread_self(), label.substr(0, 15).c_str());
        job();
    }).detach();
}

}  // namespace vorn::Background
