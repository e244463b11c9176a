/*
 * Makes Ed25519 keys, signs and verifies, translating between hexadecimal text and the raw bytes
 * OpenSSL takes. Private keys travel as their 32-byte seed, from which OpenSSL derives the rest
 * each time. Text is decoded and its length checked before a key is built, and malformed input
 * ends in nullopt or false. The unique_ptr aliases free OpenSSL's objects on every return path.
 */
#include "Platform/security/Ed25519.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "Platform/security/CryptoLibrary.h"

namespace vorn::Ed25519 {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string toHex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // High half first: byte 167 gives 167 >> 4 = 10 and 167 & 15 = 7, written "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Needs exactly two digits a byte, in either case, with no prefix or spaces; anything else gives
// nullopt.
std::optional<std::vector<unsigned char>> fromHex(const std::string& text, size_t bytes) {
    if (text.size() != bytes * 2) return std::nullopt;
    std::vector<unsigned char> out(bytes);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < bytes; ++i) {
        int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "3f", hi is 3 and lo is 15, so the byte is 3 << 4 | 15 = 63.
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return out;
}

// A null key stands for malformed text or a refusal by OpenSSL, so callers test it before use.
Key privateKey(const std::string& hex) {
    CryptoLibrary::start();
    auto seed = fromHex(hex, 32);
    if (!seed) return Key(nullptr, EVP_PKEY_free);
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed->data(), seed->size()), EVP_PKEY_free);
}

std::optional<std::string> rawPublic(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t n = sizeof raw;
    // n goes in as the buffer's size and comes back as the length written.
    if (EVP_PKEY_get_raw_public_key(key, raw, &n) != 1 || n != 32) return std::nullopt;
    return toHex(raw, n);
}

}  // namespace

KeyPair generate() {
    CryptoLibrary::start();
    unsigned char seed[32];
    RAND_bytes(seed, sizeof seed);
    KeyPair pair;
    pair.privateKey = toHex(seed, sizeof seed);
    pair.publicKey = publicKeyOf(pair.privateKey).value_or("");
    return pair;
}

std::optional<std::string> publicKeyOf(const std::string& privateHex) {
    Key key = privateKey(privateHex);
    if (!key) return std::nullopt;
    return rawPublic(key.get());
}

std::optional<std::string> sign(std::string_view message, const std::string& privateHex) {
    Key key = privateKey(privateHex);
    if (!key) return std::nullopt;
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL then takes the
    // message in one call, not piecewise.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
    unsigned char signature[64];
    size_t n = sizeof signature;
    if (EVP_DigestSign(md.get(), signature, &n, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        return std::nullopt;
    return toHex(signature, n);
}

bool verify(std::string_view message, const std::string& signatureHex, const std::string& publicHex) {
    CryptoLibrary::start();
    auto raw = fromHex(publicHex, 32);
    auto signature = fromHex(signatureHex, 64);
    if (!raw || !signature) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()), EVP_PKEY_free);
    if (!key) return false;
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match: OpenSSL reports failures as 0 or a negative number, and a negative one
    // would pass as true.
    return EVP_DigestVerify(md.get(), signature->data(), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace vorn::Ed25519
