#pragma once
// Generic passwords in the desktop's Secret Service (gnome-keyring, KeePassXC) through libsecret:
// one item per service name, with the account beside it, in the default collection. Locking and
// unlocking act on that collection; an unlock shows the service's own password prompt. Nothing is
// ever unlocked by a search, so a locked item answers "locked" at once instead of prompting.
#include <memory>
#include <string>

#include "Keychain.h"

namespace vorn::security {

class SecretServiceKeychain : public Keychain {
public:
    // Connects to the service on the session bus; check available() before use.
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;

    bool available() const;

    Found find(const std::string& service) override;
    bool locked() override;
    Answer add(const Item& item) override;
    Answer remove(const std::string& service) override;
    Answer lock(bool locked) override;
    std::string error() const override { return error_; }

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::string error_;
};

}  // namespace vorn::security
