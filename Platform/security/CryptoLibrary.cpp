/*
 * Starts OpenSSL once per process; call_once makes callers that arrive during the first start wait
 * until it has finished.
 */
#include "Platform/security/CryptoLibrary.h"

#include <openssl/crypto.h>

#include <mutex>

namespace vorn::CryptoLibrary {

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                                OPENSSL_INIT_ADD_ALL_DIGESTS,
                            nullptr);
    });
}

}  // namespace vorn::CryptoLibrary
