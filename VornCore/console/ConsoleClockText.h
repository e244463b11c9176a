#pragma once
// The console's clock and stardate texts from a broken-down local time.
#include <ctime>
#include <string>

namespace vorn::ConsoleClockText {

std::string clock(const std::tm& local);     // "HH:mm"
std::string stardate(const std::tm& local);  // "yy·MMdd"

}  // namespace vorn::ConsoleClockText
