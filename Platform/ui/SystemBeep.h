#pragma once
// The system alert sound. The simulated desk has no speaker: each beep is recorded (counted, and
// logged to the system log) so that tests and the desk driver can see that it sounded. Main thread.
#include <cstddef>

namespace vorn::SystemBeep {

void play();
// Where a beep really sounds (a real display's bell); none by default.
void setSounder(void (*sounder)());
// Beeps since the process started (or since reset()).
std::size_t count();
void reset();

}  // namespace vorn::SystemBeep
