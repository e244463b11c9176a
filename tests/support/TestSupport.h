#pragma once
// Small helpers shared by the tests: temporary folders, scoped environment variables, and waiting
// for a condition with a deadline (tests never sleep to wait).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/PrivateRun.h"
#include "support/TestPaths.h"

namespace vorn::test {

// Writes text as the whole of the file at path (made or replaced), byte for byte.
inline void writeText(const std::string& path, const std::string& text = "") {
    std::ofstream(path, std::ios::binary) << text;
}

// The one factor every deadline of the tests is multiplied by: VORN_TEST_TIME_SCALE (1 unless set,
// at most 20), for a machine that is slower or busier than the one the deadlines were sized on.
inline double timeScale() {
    static const double scale = [] {
        const char* text = std::getenv("VORN_TEST_TIME_SCALE");
        const double value = text ? std::strtod(text, nullptr) : 1.0;
        return value >= 1.0 ? std::min(value, 20.0) : 1.0;
    }();
    return scale;
}

// Every folder a test makes is noted in the program's private folder, for the watcher to remove
// should the program die before the test removes it (see PrivateRun). Under the suite's script
// ($VORN_TEST_RUN) it is noted with the test's name too, so that the script's last step can name a
// folder that was left behind and the test that made it (`owner`, when given, names the maker
// instead).
inline void noteFolderMade(const std::string& path, const std::string& owner = {}) {
    if (path.empty()) return;
    // One short write each: lines of parallel tests never mix.
    auto append = [](const std::string& file, const std::string& line) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    };
    if (const char* mark = std::getenv(kTestProcessMarker); mark && *mark && path != mark)
        append(std::string(mark) + "/" + kFoldersMadeList, path + "\n");
    const char* run = std::getenv("VORN_TEST_RUN");
    if (!run || !*run) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string maker = !owner.empty() ? owner
                              : test         ? std::string(test->test_suite_name()) + "." + test->name()
                                             : std::string("-");
    append(std::string(run) + "/folders", path + "\t" + maker + "\n");
}

class TempDir {
public:
    // Short paths: unix socket paths are limited to 108 bytes.
    explicit TempDir(const std::string& prefix = "vorn-test", const std::string& parent = "/tmp") {
        std::string tmpl = parent + "/" + prefix + "-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? made : "";
        noteFolderMade(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) ::setenv(name_.c_str(), value->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Polls `condition` until it holds or `seconds` pass; returns its last answer. `tick` runs between
// polls (for example one turn of a run loop).
// The deadline is `seconds` times timeScale().
inline bool eventually(const std::function<bool()>& condition, double seconds = 10.0,
                       const std::function<void()>& tick = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * timeScale());
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        if (tick) tick();
        else std::this_thread::yield();
    }
    return condition();
}

}  // namespace vorn::test
