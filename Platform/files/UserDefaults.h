#pragma once
// User-interface settings under dotted keys ("bridge.open", "remote.hosts", "theme.last.VORN"), kept
// as one JSON object in a file under the home folder. Safe to use from any thread; every change is
// written to disk at once, atomically (through a symbolic link to its target). A file that is there
// but cannot be read is never written over.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class UserDefaults {
public:
    // The application's defaults, in Paths::preferencesFile() (looked up when first used).
    static UserDefaults& standard();
    // Forgets the standard instance's cached contents and path (tests that change HOME).
    static void resetStandard();

    explicit UserDefaults(std::string path);
    ~UserDefaults();

    const std::string& path() const { return path_; }

    bool contains(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;  // integers read as numbers too
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    std::optional<nlohmann::json> json(const std::string& key) const;

    bool boolFor(const std::string& key, bool fallback) const { return boolValue(key).value_or(fallback); }

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int64_t value);
    void setNumber(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void setJson(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);

    // The error of the last failed write, empty when the last write succeeded.
    std::string lastWriteError() const;

private:
    struct Store;
    void loadLocked() const;
    void storeLocked();

    std::string path_;
    mutable std::mutex mutex_;
    mutable Store* store_ = nullptr;
    // Set when the file is there but could not be read (or a damaged one could not be moved aside):
    // changes then live in memory only, so that the settings on disk are never replaced.
    mutable bool memoryOnly_ = false;
    std::string lastError_;
};

}  // namespace vorn
