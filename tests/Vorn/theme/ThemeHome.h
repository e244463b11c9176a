#pragma once
// A fixture for theme tests: its own home folder (user defaults and log), a theme that has not been
// used yet, and motion not reduced; all put back afterwards.
#include <gtest/gtest.h>

#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct ThemeHome : ::testing::Test {
    TempDir home{"vorn-theme"};
    ScopedEnv env{"HOME", home.path()};

    ThemeHome() { reset(); }
    ~ThemeHome() override { reset(); }

    static void reset() {
        UserDefaults::resetStandard();
        Log::resetForTesting();
        Theme::resetForTesting();
        MotionPreference::setReduceMotion(false);
    }
};

}  // namespace vorn::test
