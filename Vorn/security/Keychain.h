#pragma once
// Where vorn-security keeps generic passwords: the desktop's Secret Service, or (only when the user
// asks for it by name) a plain file. Each answer maps to the keychain tool's exit statuses.
#include <optional>
#include <string>
#include <vector>

namespace vorn::security {

enum class Answer {
    done,         // 0
    locked,       // 36: the store is locked
    missing,      // 44: no such item
    unavailable,  // 53: no store to keep it in (no Secret Service on the session bus)
    noDefault,    // 37: the Secret Service has no default collection
    refused,      // 51: an unlock was refused or dismissed
    failed,       // 1: the store answered with an error
};
int exitStatus(Answer answer);

struct Item {
    std::string service;
    std::string account;
    std::string secret;
};

struct Found {
    Answer answer = Answer::missing;
    std::string secret;
    std::string keychain;  // what the "keychain:" line names
};

class Keychain {
public:
    virtual ~Keychain() = default;
    virtual Found find(const std::string& service) = 0;
    // Whether an add would be refused as locked, before the password is asked for.
    virtual bool locked() = 0;
    // Replaces every item of the service with this one.
    virtual Answer add(const Item& item) = 0;
    virtual Answer remove(const std::string& service) = 0;
    virtual Answer lock(bool locked) = 0;
    // The last error's text, for standard error.
    virtual std::string error() const = 0;
};

}  // namespace vorn::security
