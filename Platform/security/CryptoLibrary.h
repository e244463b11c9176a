#pragma once
// OpenSSL's one-time start-up, shared by every caller (digests, signatures, and libcurl's TLS).
//
// OpenSSL normally frees its global state from an atexit handler. A network transfer still running
// on a worker thread when the process exits then allocates from state already freed, which corrupts
// the heap at exit. Starting the library without that handler leaves the process's teardown to the
// kernel; the start must come before any other use of OpenSSL, so every caller goes through here.
namespace vorn::CryptoLibrary {

void start();

}  // namespace vorn::CryptoLibrary
