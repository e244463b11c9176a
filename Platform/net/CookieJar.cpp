/*
 * Gives libcurl handles a common set of cookies in one of two ways. A jar from inMemory owns a
 * share object whose callbacks lock mutex_ around libcurl's cookie accesses, so transfers can
 * overlap. A jar from inFile instead keeps mutex_ locked for a whole transfer, through the lock
 * that attach returns.
 */
#include "Platform/net/CookieJar.h"

#include <sys/stat.h>

#include <curl/curl.h>

#include "Platform/files/Paths.h"

namespace vorn {

std::shared_ptr<CookieJar> CookieJar::inFile(const std::string& path) {
    std::shared_ptr<CookieJar> jar(new CookieJar());
    jar->file_ = path;
    std::string folder = Paths::parent(path);
    Paths::makeDirectories(folder, 0700);
    ::chmod(folder.c_str(), 0700);
    return jar;
}

std::shared_ptr<CookieJar> CookieJar::inMemory() {
    std::shared_ptr<CookieJar> jar(new CookieJar());
    CURLSH* share = curl_share_init();
    if (!share) return jar;
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // The plus turns the lambda into a plain function pointer, which a variadic call needs.
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data, curl_lock_access, void* self) {
        static_cast<CookieJar*>(self)->mutex_.lock();
    });
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data, void* self) {
        static_cast<CookieJar*>(self)->mutex_.unlock();
    });
    curl_share_setopt(share, CURLSHOPT_USERDATA, jar.get());
    jar->share_ = share;
    return jar;
}

CookieJar::~CookieJar() {
    // Members outlive this body, so mutex_ still exists if cleanup calls the lock callbacks.
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

std::unique_lock<std::mutex> CookieJar::attach(void* handle) {
    CURL* curl = static_cast<CURL*>(handle);
    // Stays empty for a jar in memory, so the caller then holds no lock.
    std::unique_lock<std::mutex> held;
    if (share_) {
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine on, nothing read from disk
        curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    } else if (!file_.empty()) {
        held = std::unique_lock<std::mutex>(mutex_);
        // Read before the transfer, written back when the handle is cleaned up.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, file_.c_str());
        curl_easy_setopt(curl, CURLOPT_COOKIEJAR, file_.c_str());
    }
    return held;
}

}  // namespace vorn
