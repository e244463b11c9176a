// vorn-security: the keychain tool's stand-in where the system has none. It answers as the keychain
// tool does, with its exit statuses (0 found, 36 locked, 44 no such item, 1 wrong use; 37 no default
// keyring, 51 an unlock refused, 53 no Secret Service to keep items in):
//   find-generic-password -s SERVICE [-w]      with -w the password is printed
//   add-generic-password -s SERVICE -a ACCOUNT -w [PASSWORD]   asks without echo when none is given
//   delete-generic-password -s SERVICE
//   lock-keychain | unlock-keychain
// "Claude Code-credentials" is the credential the claude command line keeps in
// ~/.claude/.credentials.json ($CLAUDE_CONFIG_DIR/.credentials.json when that is set). Every other
// item lives in the desktop's Secret Service (gnome-keyring, KeePassXC), encrypted by it; items an
// earlier version kept in ~/Library/Keychains/vorn-login.json are moved there on first use and the
// file is removed. Without a Secret Service nothing is stored in the clear, unless the user names
// the plain file with VORN_KEYCHAIN_PLAIN_FILE=1.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PlainFileKeychain.h"
#include "SecretServiceKeychain.h"

namespace vorn::security {

int exitStatus(Answer answer) {
    switch (answer) {
        case Answer::done: return 0;
        case Answer::locked: return 36;
        case Answer::missing: return 44;
        case Answer::unavailable: return 53;
        case Answer::noDefault: return 37;
        case Answer::refused: return 51;
        case Answer::failed: return 1;
    }
    return 1;
}

}  // namespace vorn::security

namespace {

using namespace vorn::security;

constexpr int wrongUse = 1;

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

bool plainFileChosen() {
    const char* chosen = std::getenv("VORN_KEYCHAIN_PLAIN_FILE");
    return chosen && std::string(chosen) == "1";
}

// Standard error's line for an answer that is not a success, as the keychain tool words it.
int report(Answer answer, const Keychain* keychain) {
    switch (answer) {
        case Answer::done: break;
        case Answer::missing:
            std::cerr << "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
            break;
        case Answer::locked:
            std::cerr << "security: SecKeychainItemCopyContent: User interaction is not allowed.\n";
            break;
        case Answer::noDefault:
            std::cerr << "security: the Secret Service has no default keyring: create one (a \"login\" keyring) "
                         "in the keyring manager.\n";
            break;
        case Answer::refused:
            std::cerr << "security: the keyring was not unlocked"
                      << (keychain && !keychain->error().empty() ? ": " + keychain->error() : std::string()) << ".\n";
            break;
        case Answer::unavailable:
            std::cerr << "security: no Secret Service on the session bus (gnome-keyring or KeePassXC): nothing is "
                         "stored in the clear. Start one, or set VORN_KEYCHAIN_PLAIN_FILE=1 to keep items "
                         "unencrypted in ~/Library/Keychains/vorn-login.json"
                      << (keychain && !keychain->error().empty() ? " (" + keychain->error() + ")" : std::string())
                      << ".\n";
            break;
        case Answer::failed:
            std::cerr << "security: " << (keychain ? keychain->error() : std::string("failed")) << "\n";
            break;
    }
    return exitStatus(answer);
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

// Moves the items an earlier version kept in the plain file into the Secret Service, then removes
// the file. A locked keyring keeps the file for a later run; an item the service refuses keeps it too.
void moveOldItems(SecretServiceKeychain& keychain) {
    PlainFileKeychain old(home());
    if (!old.exists() || keychain.locked()) return;
    const auto items = old.items();
    // A file with nothing readable in it is kept: it may hold what this version cannot read.
    if (items.empty()) return;
    for (const auto& item : items) {
        if (keychain.add(item) != Answer::done) {
            std::cerr << "security: could not move \"" << item.service << "\" from " << old.path()
                      << " into the Secret Service: " << keychain.error() << "\n";
            return;
        }
    }
    if (old.erase())
        std::cerr << "security: moved " << items.size() << " item(s) from " << old.path()
                  << " into the Secret Service and removed the file\n";
}

// The store chosen: the plain file when named, else the Secret Service (none when it is not there).
std::unique_ptr<Keychain> openKeychain(std::string& whyNot) {
    if (plainFileChosen()) return std::make_unique<PlainFileKeychain>(home());
    auto service = std::make_unique<SecretServiceKeychain>();
    if (!service->available()) {
        whyNot = service->error();
        return nullptr;
    }
    moveOldItems(*service);
    return service;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    const bool lockVerb = verb == "lock-keychain" || verb == "unlock-keychain";
    const auto service = option(args, "-s");
    if (!lockVerb && (!service || (verb != "find-generic-password" && verb != "add-generic-password" &&
                                   verb != "delete-generic-password")))
        return usage();
    if (home().empty()) return report(Answer::missing, nullptr);
    if (verb == "find-generic-password" && *service == "Claude Code-credentials") {
        const std::string credential = claudeCredential();
        if (credential.empty()) return report(Answer::missing, nullptr);
        if (has(args, "-w")) std::cout << credential << '\n';
        return std::cout.good() ? 0 : wrongUse;
    }
    bool passwordFlag = false;
    auto secret = option(args, "-w", &passwordFlag);
    if (verb == "add-generic-password" && !passwordFlag) return usage();

    std::string whyNot;
    const auto keychain = openKeychain(whyNot);
    if (!keychain) {
        if (!whyNot.empty()) std::cerr << "security: " << whyNot << "\n";
        return report(Answer::unavailable, nullptr);
    }
    if (lockVerb) return report(keychain->lock(verb == "lock-keychain"), keychain.get());
    if (verb == "find-generic-password") {
        const Found found = keychain->find(*service);
        if (found.answer != Answer::done) return report(found.answer, keychain.get());
        if (has(args, "-w")) std::cout << found.secret << '\n';
        else std::cout << "keychain: \"" << found.keychain << "\"\n    \"svce\"<blob>=\"" << *service << "\"\n";
        return std::cout.good() ? 0 : wrongUse;
    }
    if (verb == "add-generic-password") {
        if (keychain->locked()) return report(Answer::locked, keychain.get());
        if (!secret) secret = askPassword();
        return report(keychain->add({*service, option(args, "-a").value_or(""), *secret}), keychain.get());
    }
    return report(keychain->remove(*service), keychain.get());
}
