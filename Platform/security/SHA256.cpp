/*
 * Wraps an OpenSSL digest context that update() feeds and hexDigest() closes. The two static
 * helpers run that same sequence on a string or a file, so a file is hashed in 64 KiB pieces
 * without being held in memory whole.
 */
#include "Platform/security/SHA256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "Platform/security/CryptoLibrary.h"

namespace vorn {

struct SHA256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

// The comma operator runs the library start before the context is allocated, as OpenSSL must not
// be used earlier.
SHA256::SHA256() : context_((CryptoLibrary::start(), std::make_unique<Context>())) { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

SHA256::~SHA256() = default;

void SHA256::update(const char* data, std::size_t size) { EVP_DigestUpdate(context_->md, data, size); }

std::string SHA256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::string SHA256::hex(std::string_view bytes) {
    SHA256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.hexDigest();
}

std::optional<std::string> SHA256::ofFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the path's last component is a symbolic link, so that
    // too gives nullopt.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    SHA256 hash;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Only the n bytes just read are hashed; the rest of the buffer may hold an earlier piece.
        hash.update(buffer, size_t(n));
    }
    ::close(fd);
    return hash.hexDigest();
}

}  // namespace vorn
