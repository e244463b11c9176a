#pragma once
// Ed25519 signatures (OpenSSL): keys and signatures as lower-case hexadecimal text (a key is 32
// bytes, a signature 64).
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Ed25519 {

struct KeyPair {
    std::string privateKey;  // 64 hex digits (the seed)
    std::string publicKey;   // 64 hex digits
};
KeyPair generate();
// The public key of a private one; none for a malformed key.
std::optional<std::string> publicKeyOf(const std::string& privateKey);
// None for a malformed key.
std::optional<std::string> sign(std::string_view message, const std::string& privateKey);
// False for a wrong signature, or a malformed key or signature.
bool verify(std::string_view message, const std::string& signature, const std::string& publicKey);

}  // namespace vorn::Ed25519
