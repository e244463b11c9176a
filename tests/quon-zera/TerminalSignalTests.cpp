/*
 * Checks how the payload of an OSC sequence, the text after the introducer, is sorted into a
 * notification with its text or a bare code. Each case gives one payload to parse_osc_notification
 * and compares the whole resulting signal.
 */
#include <gtest/gtest.h>

#include "quon-zera/TerminalSignal.h"

namespace {

using quon::TerminalSignal;

TEST(TerminalSignal, ParsesOscPayloads) {
    struct Case {
        std::string payload;
        TerminalSignal signal;
    };
    const std::string fffd = "\xef\xbf\xbd";
    // Codes 9 and 99 notify with whatever follows the first semicolon, but "9;4;" is excluded
    // while "9;4" is plain text. Code 777 notifies only after "notify;", and later semicolons stay
    // in the text. The number may have one sign and leading zeros, but no spaces. Text that is no
    // number, or one past the signed 64-bit range, gives -1, the same signal as a real "-1".
    const Case cases[] = {
        {"9;Build finished", TerminalSignal::notify(9, "Build finished")},
        {"9;4;1;50", TerminalSignal::osc(9)},
        {"9;4;", TerminalSignal::osc(9)},
        {"9;4", TerminalSignal::notify(9, "4")},
        {"9", TerminalSignal::notify(9, "")},
        {"9;", TerminalSignal::notify(9, "")},
        {"99;done", TerminalSignal::notify(99, "done")},
        {"99", TerminalSignal::notify(99, "")},
        {"777;notify;Title;Body", TerminalSignal::notify(777, "Title;Body")},
        {"777;notify;", TerminalSignal::notify(777, "")},
        {"777;notify", TerminalSignal::osc(777)},
        {"777;other;x", TerminalSignal::osc(777)},
        {"0;window title", TerminalSignal::osc(0)},
        {"133;A", TerminalSignal::osc(133)},
        {"+9;x", TerminalSignal::notify(9, "x")},
        {"009;x", TerminalSignal::notify(9, "x")},
        {"-1;x", TerminalSignal::osc(-1)},
        {"-9;x", TerminalSignal::osc(-9)},
        {"abc;x", TerminalSignal::osc(-1)},
        {";x", TerminalSignal::osc(-1)},
        {"", TerminalSignal::osc(-1)},
        {"9 ;x", TerminalSignal::osc(-1)},
        {" 9;x", TerminalSignal::osc(-1)},
        {"+", TerminalSignal::osc(-1)},
        {"+-9;x", TerminalSignal::osc(-1)},
        {"9223372036854775807", TerminalSignal::osc(9223372036854775807LL)},
        {"-9223372036854775808", TerminalSignal::osc(-9223372036854775807LL - 1)},
        {"9223372036854775808;x", TerminalSignal::osc(-1)},
        {"99999999999999999999999;x", TerminalSignal::osc(-1)},
        {"9;a\xff" "b", TerminalSignal::notify(9, "a" + fffd + "b")},
        {"9;\xff\xff", TerminalSignal::notify(9, fffd + fffd)},
        {"9;\xf0\x9f\x98", TerminalSignal::notify(9, fffd)},
        {"9\xff;x", TerminalSignal::osc(-1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quon::parse_osc_notification(c.payload), c.signal) << "payload '" << c.payload << "'";
    }
}

}  // namespace
