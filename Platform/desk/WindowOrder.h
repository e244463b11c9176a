#pragma once
// Where a window goes when it is ordered in the window list: in front of every other window, or
// behind them all.

namespace vorn {

enum class WindowOrder { front, back };

}  // namespace vorn
