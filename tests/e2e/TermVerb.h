#pragma once
// One `vorn term …` through the command-line helper, asked again while the desk answers that it is
// too busy (code 5). The answer's JSON object, or what the helper printed when it gave none.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/ProgramRun.h"

namespace vorn::test {

inline nlohmann::json termVerb(const std::vector<std::string>& words) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    auto r = run_program(kVornHelper, args, {});
    for (int again = 0; r.code == 5 && again < 100; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        r = run_program(kVornHelper, args, {});
    }
    nlohmann::json answer = nlohmann::json::parse(r.out, nullptr, false);
    return answer.is_object() ? answer : nlohmann::json{{"out", r.out}, {"err", r.err}, {"code", r.code}};
}

}  // namespace vorn::test
