#pragma once
// Generic passwords kept unencrypted in ~/Library/Keychains/vorn-login.json, a file only its owner may
// read in a folder only its owner may open, with a lock flag of its own. Used only when the user names
// it (VORN_KEYCHAIN_PLAIN_FILE=1); otherwise the file is only read once, to move its items into the
// Secret Service, and then removed.
#include <string>
#include <vector>

#include "Keychain.h"

namespace vorn::security {

class PlainFileKeychain : public Keychain {
public:
    explicit PlainFileKeychain(std::string home);

    Found find(const std::string& service) override;
    bool locked() override;
    Answer add(const Item& item) override;
    Answer remove(const std::string& service) override;
    Answer lock(bool locked) override;
    std::string error() const override { return error_; }

    const std::string& path() const { return path_; }
    bool exists() const;
    // Every well-formed item of the file, in its order.
    std::vector<Item> items() const;
    // Removes the file (and a temporary left by an interrupted write).
    bool erase();

private:
    std::string home_;
    std::string path_;
    std::string error_;
};

}  // namespace vorn::security
