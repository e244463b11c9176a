#pragma once
// Transactions in the manner of CATransaction. Layers here never animate a property change by
// themselves: every change shows at once, as inside a transaction with implicit actions disabled,
// and only explicit animations move anything. Transactions still nest and carry their settings so
// that code written against Core Animation reads the same; the flag is answered truthfully.
namespace vorn {

class Transaction {
public:
    static void begin();
    // Ends the innermost transaction; an unbalanced commit is ignored.
    static void commit();
    static void setDisableActions(bool disable);
    // True inside a transaction that disabled actions, and always true outside one (no implicit
    // actions exist here).
    static bool disableActions();
    static int depth();

    // begin() now, commit() at the end of the scope, with actions disabled.
    class Scope {
    public:
        explicit Scope(bool disableActions = true);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace vorn
