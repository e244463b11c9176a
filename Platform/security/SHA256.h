#pragma once
// SHA-256 digests (OpenSSL) as 64 lower-case hexadecimal digits: of bytes, of a file, or fed piece by
// piece while a download arrives.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class SHA256 {
public:
    SHA256();
    ~SHA256();
    SHA256(const SHA256&) = delete;
    SHA256& operator=(const SHA256&) = delete;
    void update(const char* data, std::size_t size);
    // The digest of everything fed so far; the object is spent afterwards.
    std::string hexDigest();

    static std::string hex(std::string_view bytes);
    // None when the file cannot be read.
    static std::optional<std::string> ofFile(const std::string& path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace vorn
