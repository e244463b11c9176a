// vorn-security: the keychain tool's stand-in where the system has none. It answers as the keychain
// tool does, with its exit statuses (0 found, 36 locked, 44 no such item, 1 wrong use):
//   find-generic-password -s SERVICE [-w]      with -w the password is printed
//   add-generic-password -s SERVICE -a ACCOUNT -w [PASSWORD]   asks without echo when none is given
//   delete-generic-password -s SERVICE
//   lock-keychain | unlock-keychain
// "Claude Code-credentials" is the credential the claude command line keeps in
// ~/.claude/.credentials.json ($CLAUDE_CONFIG_DIR/.credentials.json when that is set). Every other item lives in ~/Library/Keychains/vorn-login.json, a file
// only its owner may read, in a folder only its owner may open; a locked store answers 36.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

constexpr int found = 0, wrongUse = 1, locked = 36, missing = 44;

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

std::string folder() { return home() + "/Library/Keychains"; }
std::string storePath() { return folder() + "/vorn-login.json"; }

int notFound() {
    std::cerr << "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
    return missing;
}

int isLocked() {
    std::cerr << "security: SecKeychainItemCopyContent: User interaction is not allowed.\n";
    return locked;
}

json load() {
    std::ifstream in(storePath(), std::ios::binary);
    if (!in) return json{{"locked", false}, {"items", json::array()}};
    std::ostringstream text;
    text << in.rdbuf();
    json store = json::parse(text.str(), nullptr, false);
    if (!store.is_object()) store = json::object();
    if (!store.contains("items") || !store["items"].is_array()) store["items"] = json::array();
    if (!store.contains("locked") || !store["locked"].is_boolean()) store["locked"] = false;
    return store;
}

bool save(const json& store) {
    const std::string dir = folder();
    const std::string parent = home() + "/Library";
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    const std::string temp = storePath() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    const std::string text = store.dump();
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(temp.c_str(), storePath().c_str()) == 0;
}

// The value after a flag, when there is one that is not itself a flag.
std::optional<std::string> option(const std::vector<std::string>& args, const std::string& flag, bool* present = nullptr) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        if (present) *present = true;
        if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) return args[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

bool has(const std::vector<std::string>& args, const std::string& flag) {
    for (const auto& a : args)
        if (a == flag) return true;
    return false;
}

// The claude command line keeps its credential in its own folder: CLAUDE_CONFIG_DIR when set.
std::string claudeFolder() {
    const char* config = std::getenv("CLAUDE_CONFIG_DIR");
    return config && *config ? config : home() + "/.claude";
}

std::string claudeCredential() {
    std::ifstream in(claudeFolder() + "/.credentials.json", std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    std::string credential = text.str();
    while (!credential.empty() && (credential.back() == '\n' || credential.back() == '\r')) credential.pop_back();
    return credential;
}

// Reads a password from the terminal without echoing it (or a line of standard input).
std::string askPassword() {
    std::cerr << "password data for new item: " << std::flush;
    termios old{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int usage() {
    std::cerr << "usage: vorn-security find-generic-password -s <service> [-w]\n"
                 "       vorn-security add-generic-password -s <service> -a <account> -w [<password>]\n"
                 "       vorn-security delete-generic-password -s <service>\n"
                 "       vorn-security lock-keychain | unlock-keychain\n";
    return wrongUse;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (home().empty()) return notFound();
    if (verb == "lock-keychain" || verb == "unlock-keychain") {
        json store = load();
        store["locked"] = verb == "lock-keychain";
        return save(store) ? found : wrongUse;
    }
    const auto service = option(args, "-s");
    if (!service) return usage();
    if (verb == "find-generic-password") {
        if (*service == "Claude Code-credentials") {
            const std::string credential = claudeCredential();
            if (credential.empty()) return notFound();
            if (has(args, "-w")) std::cout << credential << '\n';
            return std::cout.good() ? found : wrongUse;
        }
        json store = load();
        for (const auto& item : store["items"]) {
            if (!item.is_object() || item.value("service", "") != *service) continue;
            if (store["locked"].get<bool>()) return isLocked();
            if (has(args, "-w")) std::cout << item.value("secret", "") << '\n';
            else std::cout << "keychain: \"" << storePath() << "\"\n    \"svce\"<blob>=\"" << *service << "\"\n";
            return std::cout.good() ? found : wrongUse;
        }
        return notFound();
    }
    if (verb == "add-generic-password") {
        bool passwordFlag = false;
        auto secret = option(args, "-w", &passwordFlag);
        const auto account = option(args, "-a");
        if (!passwordFlag) return usage();
        json store = load();
        if (store["locked"].get<bool>()) return isLocked();
        if (!secret) secret = askPassword();
        json kept = json::array();
        for (const auto& item : store["items"])
            if (item.is_object() && item.value("service", "") != *service) kept.push_back(item);
        kept.push_back({{"service", *service}, {"account", account.value_or("")}, {"secret", *secret}});
        store["items"] = kept;
        return save(store) ? found : wrongUse;
    }
    if (verb == "delete-generic-password") {
        json store = load();
        if (store["locked"].get<bool>()) return isLocked();
        json kept = json::array();
        bool removed = false;
        for (const auto& item : store["items"]) {
            if (item.is_object() && item.value("service", "") == *service) removed = true;
            else kept.push_back(item);
        }
        if (!removed) return notFound();
        store["items"] = kept;
        return save(store) ? found : wrongUse;
    }
    return usage();
}
