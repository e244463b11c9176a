#pragma once
// The cookies of one website data store, which every request made with it reads and updates: kept in
// a cookie file (a persistent store; the file and its folder readable by the user only) or in memory
// for the life of the jar (a non-persistent store). Requests with one jar may run on any thread.
#include <memory>
#include <mutex>
#include <string>

namespace vorn {

class CookieJar {
public:
    // A jar kept in `path` (its folder is made when missing).
    static std::shared_ptr<CookieJar> inFile(const std::string& path);
    static std::shared_ptr<CookieJar> inMemory();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // Empty for a jar in memory.
    const std::string& file() const { return file_; }
    // Hands the jar to a libcurl easy handle (a `CURL*`) before its transfer. Hold the answer until
    // the handle is cleaned up: a file jar lets one transfer at a time read and rewrite its file.
    [[nodiscard]] std::unique_lock<std::mutex> attach(void* curl);

private:
    CookieJar() = default;
    std::string file_;
    void* share_ = nullptr;  // CURLSH* of a jar in memory
    std::mutex mutex_;
};

}  // namespace vorn
