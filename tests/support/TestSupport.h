#pragma once
// Small helpers shared by the tests: temporary folders, scoped environment variables, and waiting
// for a condition with a deadline (tests never sleep to wait).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace vorn::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vorn-test") {
        // Short paths: unix socket paths are limited to 108 bytes.
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? made : "";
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
inline bool eventually(const std::function<bool()>& condition, double seconds = 10.0,
                       const std::function<void()>& tick = nullptr) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        if (tick) tick();
        else std::this_thread::yield();
    }
    return condition();
}

}  // namespace vorn::test
