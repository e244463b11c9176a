#pragma once
// Transactions in the manner of CATransaction. A layer property changed through
// Layer::changeValue() animates implicitly from what the layer shows to its new value, with the
// innermost transaction's duration and timing curve, unless that transaction disables actions.
// Outside any transaction the implicit one applies: actions enabled, 0.25 s, linear. Fields
// assigned directly never animate. Transactions nest; an inner one starts with the settings of the
// one around it. Main thread only, like every layer operation.
#include <functional>
#include <optional>

#include "Platform/graphics/TimingFunction.h"

namespace vorn {

class Transaction {
public:
    static constexpr double defaultAnimationDuration = 0.25;

    static void begin();
    // Ends the innermost transaction; an unbalanced commit is ignored.
    static void commit();
    static int depth();

    static void setDisableActions(bool disable);
    static bool disableActions();
    // Seconds an implicit animation of this transaction takes (non-finite or negative: 0).
    static void setAnimationDuration(double seconds);
    static double animationDuration();
    // The curve of this transaction's implicit animations; none is linear.
    static void setAnimationTimingFunction(std::optional<TimingFunction> function);
    static std::optional<TimingFunction> animationTimingFunction();

    // Runs once on the main run loop after the transaction is committed and its animations had
    // their time (its animation duration); at once on the next turn when nothing animates.
    static void setCompletionBlock(std::function<void()> block);

    // begin() now, commit() at the end of the scope, with actions disabled or enabled.
    class Scope {
    public:
        explicit Scope(bool disableActions = true);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace vorn
