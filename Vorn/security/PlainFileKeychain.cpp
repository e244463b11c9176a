/*
 * Keeps generic passwords in one JSON file under the home's Library/Keychains, with an array of
 * items and a locked flag. Nothing is cached: each operation loads the file anew, and those that
 * change it edit the loaded copy and hand it to save(), which replaces the file whole. Two
 * overlapping changes are not merged; the later save wins.
 */
#include "PlainFileKeychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vorn::security {

namespace {

using json = nlohmann::json;

// Returns an object with an items array and a boolean locked whatever the file holds, so callers
// can index both without checks. A file that cannot be opened reads as an unlocked, empty store,
// and the parse is told not to throw.
json load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return json{{"locked", false}, {"items", json::array()}};
    std::ostringstream text;
    text << in.rdbuf();
    json store = json::parse(text.str(), nullptr, false);
    if (!store.is_object()) store = json::object();
    if (!store.contains("items") || !store["items"].is_array()) store["items"] = json::array();
    if (!store.contains("locked") || !store["locked"].is_boolean()) store["locked"] = false;
    return store;
}

// A missing key and a value that is not a string both read as empty, so odd entries never throw.
std::string text(const json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The path is built from home_ and not from the parameter, which has been moved from, so home_
// must stay declared before path_.
PlainFileKeychain::PlainFileKeychain(std::string home)
    : home_(std::move(home)), path_(home_ + "/Library/Keychains/vorn-login.json") {}

bool PlainFileKeychain::exists() const { return ::access(path_.c_str(), F_OK) == 0; }

std::vector<Item> PlainFileKeychain::items() const {
    std::vector<Item> out;
    // The store is held while its items are walked (a walk over a temporary's member dangles).
    const json store = load(path_);
    for (const auto& item : store.at("items"))
        if (item.is_object() && !text(item, "service").empty())
            out.push_back({text(item, "service"), text(item, "account"), text(item, "secret")});
    return out;
}

bool PlainFileKeychain::erase() {
    ::unlink((path_ + ".tmp").c_str());
    // A file that is already gone counts as erased.
    return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
}

namespace {

// Writes a temporary file beside the store and renames it over the old one, so a reader sees
// either the old store or the new one, not half of one.
bool save(const std::string& home, const std::string& path, const json& store, std::string& error) {
    const std::string dir = home + "/Library/Keychains";
    ::mkdir((home + "/Library").c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    const std::string bytes = store.dump();
    // The data is synced before the rename, so that the final name does not come to stand for
    // bytes not yet on disk.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// The first item of the service decides. Locked is answered only when such an item exists; an
// unknown service is missing either way.
Found PlainFileKeychain::find(const std::string& service) {
    json store = load(path_);
    for (const auto& item : store["items"]) {
        if (!item.is_object() || text(item, "service") != service) continue;
        if (store["locked"].get<bool>()) return {Answer::locked, "", path_};
        return {Answer::done, text(item, "secret"), path_};
    }
    return {Answer::missing, "", path_};
}

bool PlainFileKeychain::locked() { return load(path_)["locked"].get<bool>(); }

Answer PlainFileKeychain::add(const Item& item) {
    json store = load(path_);
    if (store["locked"].get<bool>()) return Answer::locked;
    json kept = json::array();
    // Matches on the service alone: with entries for accounts x and y of one service, adding z
    // leaves only z.
    for (const auto& old : store["items"])
        if (old.is_object() && text(old, "service") != item.service) kept.push_back(old);
    kept.push_back({{"service", item.service}, {"account", item.account}, {"secret", item.secret}});
    store["items"] = kept;
    return save(home_, path_, store, error_) ? Answer::done : Answer::failed;
}

Answer PlainFileKeychain::remove(const std::string& service) {
    json store = load(path_);
    if (store["locked"].get<bool>()) return Answer::locked;
    json kept = json::array();
    bool removed = false;
    for (const auto& item : store["items"]) {
        if (item.is_object() && text(item, "service") == service) removed = true;
        else kept.push_back(item);
    }
    // Returns before saving, so the file is left untouched when nothing matched.
    if (!removed) return Answer::missing;
    store["items"] = kept;
    return save(home_, path_, store, error_) ? Answer::done : Answer::failed;
}

// Works in both directions and keeps the items; with no file yet, it creates one with an empty
// list.
Answer PlainFileKeychain::lock(bool locked) {
    json store = load(path_);
    store["locked"] = locked;
    return save(home_, path_, store, error_) ? Answer::done : Answer::failed;
}

}  // namespace vorn::security
