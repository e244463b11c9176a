// Every test of a program that links the platform layer starts on an empty simulated desk of its own,
// installed as the window system, as the program itself installs its desk before anything asks for
// one. A test that needs another desk installs it over this one; the empty one goes when its test ends.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/simdesk/Desk.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn::test {
namespace {

class DeskForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        installed_ = std::make_shared<Desk>();
        Desk::install(installed_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (WindowSystem::current() == installed_) Desk::install(nullptr);
        installed_.reset();
    }
    std::shared_ptr<Desk> installed_;
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeskForEachTest);
    return true;
}();

}  // namespace
}  // namespace vorn::test
