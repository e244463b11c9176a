/*
 * Keeps settings as one JSON object in memory, loaded from disk on first use and written back
 * whole after each change. Typed getters go through json(), which hands out a copy made under the
 * lock; typed setters go through setJson(), which holds the lock across load, change and write.
 * The outcome of loading decides whether later changes reach the disk or stay in memory.
 */
#include "Platform/files/UserDefaults.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

// Defined here so that the header needs just the forward declaration of the JSON type.
struct UserDefaults::Store {
    nlohmann::json values = nlohmann::json::object();
};

namespace {
// Settings are small; a file larger than this is not a settings file.
constexpr std::uint64_t kLargestFile = 16ull << 20;

std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}
std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

// The lock covers creation and lookup only; the returned reference is used after it is released.
UserDefaults& UserDefaults::standard() {
    std::lock_guard<std::mutex> lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) slot = std::make_unique<UserDefaults>(Paths::preferencesFile());
    return *slot;
}

// Destroys the instance, so references obtained from standard() earlier must not be used
// afterwards. The next standard() call asks for the path again.
void UserDefaults::resetStandard() {
    std::lock_guard<std::mutex> lock(standardMutex());
    standardSlot().reset();
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

// Must stay in this file, where Store is a complete type. Nothing needs saving here, as each
// change has already been through storeLocked().
UserDefaults::~UserDefaults() { delete store_; }

// The caller holds mutex_. store_ is set before the file is read, so loading is tried once per
// instance: after a failure the settings are an empty object and later calls do not retry.
void UserDefaults::loadLocked() const {
    if (store_) return;
    store_ = new Store;
    // A symbolic link (settings kept with the user's other dotfiles) is read and written through.
    const std::string file = FileSystem::followLinks(path_);
    auto text = ReadOnlyFile::readRegular(file, kLargestFile);
    if (!text) {
        if (text.error().kind == FileReadError::Kind::missing) return;  // no file yet: no settings
        // Settings that could not be read must not be replaced by the few set in this run.
        memoryOnly_ = true;
        SystemLog::problem("defaults: cannot read " + text.error().text + "; changes are kept in memory only");
        return;
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. An
    // empty file counts as damaged, and so does valid JSON whose top level is an array.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        store_->values = std::move(parsed);
        return;
    }
    // A damaged file is kept aside under a name no earlier damaged copy holds, never overwritten.
    std::string aside = FileSystem::unusedName(file + ".damaged");
    // Once the damaged file is out of the way, memoryOnly_ stays false and the next change creates
    // a fresh file.
    if (auto moved = FileSystem::move(file, aside)) {
        SystemLog::problem("defaults: " + file + " is not a JSON object; moved aside to " + aside);
    } else {
        memoryOnly_ = true;
        SystemLog::problem("defaults: " + file + " is not a JSON object and " + moved.error() +
                         "; changes are kept in memory only");
    }
}

// The caller holds mutex_ and has called loadLocked(), since store_ is used unchecked. A failed
// write does not undo the change in memory, which goes out with the next successful write.
void UserDefaults::storeLocked() {
    if (memoryOnly_) {
        lastError_ = "not saved: " + path_ + " could not be read";
        return;
    }
    auto result = writeFileAtomically(FileSystem::followLinks(path_), store_->values.dump(2) + "\n",
                                      AtomicWriteOptions{0600, false, 0700});
    if (result) {
        lastError_.clear();
    } else {
        // Logged only when the message differs from the last one, so a full disk does not add a
        // log line for each change.
        if (lastError_ != result.error()) SystemLog::problem("defaults: not saved — " + result.error());
        lastError_ = result.error();
    }
}

std::string UserDefaults::lastWriteError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

// mutex_ is not recursive, so code already holding it must use store_ directly instead of calling
// this. The key is looked up as one flat member name; its dots do not lead into nested objects.
std::optional<nlohmann::json> UserDefaults::json(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    return *it;
}

bool UserDefaults::contains(const std::string& key) const { return json(key).has_value(); }

// Integers are accepted too: 0 is false, any other is true. A fraction such as 1.0 or a string
// gives nothing.
std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    auto v = json(key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer()) return v->get<int64_t>() != 0;
    return std::nullopt;
}

std::optional<int64_t> UserDefaults::integer(const std::string& key) const {
    auto v = json(key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Converting a double outside the int64_t range is undefined, so the limit sits just below
        // 2^63 (about 9.22e18). The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto v = json(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto v = json(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Items that are not strings are skipped, so ["a", 1, "b"] reads as "a", "b".
std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    auto v = json(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (auto& item : *v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// Holding the lock through the write keeps the files written in the order of the changes.
void UserDefaults::setJson(const std::string& key, const nlohmann::json& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    store_->values[key] = value;
    storeLocked();
}

void UserDefaults::setBool(const std::string& key, bool value) { setJson(key, value); }
void UserDefaults::setInteger(const std::string& key, int64_t value) { setJson(key, value); }
void UserDefaults::setNumber(const std::string& key, double value) {
    // JSON has no place for NaN or infinities; such a value is not stored.
    if (!std::isfinite(value)) return;
    setJson(key, value);
}
void UserDefaults::setString(const std::string& key, const std::string& value) { setJson(key, value); }
void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    setJson(key, nlohmann::json(value));
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // Removing an absent key causes no write.
    if (store_->values.erase(key) > 0) storeLocked();
}

}  // namespace vorn
