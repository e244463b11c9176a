#pragma once
// HTTP requests in the manner of URLSession: each data task runs off the main thread on the session's
// own queue (a worker thread), and its completion runs on that same queue, never on the main thread;
// callers post to the main loop themselves. A response body larger than the session's cap is cut
// off and counts as a transport error, so a hostile or broken server cannot exhaust memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class CookieJar;
class SerialQueue;

struct URLRequest {
    std::string url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::optional<std::string> body;
    double timeoutSeconds = 60;
    // Reload ignoring local cache data: the request carries no-cache headers.
    bool ignoreCache = false;
    // Off: a redirect is the answer itself (its status and body), never followed.
    bool followRedirects = true;
    // When set, the body is handed over piece by piece as it arrives instead of being collected (no
    // cap applies: a download to a file); answering false aborts the transfer as a transport error.
    std::function<bool(const char* data, std::size_t size)> bodyChunk;

    // The most body bytes this request takes (none: the session's cap). Past it the transfer fails,
    // or, with `truncateOverCap`, ends there and answers the first `bodyCap` bytes.
    std::optional<std::size_t> bodyCap;
    bool truncateOverCap = false;
    // A successful answer that declares a longer body (Content-Length) fails before any of it is read.
    std::optional<std::uint64_t> declaredLengthCap;
    // The longest wait for further data, in seconds (0: only the whole request's time-out applies).
    double idleTimeoutSeconds = 0;
    // The numeric address to connect to for the URL's host and port, in place of resolving the name
    // again: the address the caller has already vetted.
    std::string connectTo;
    // Connect directly, whatever proxy the environment names.
    bool noProxy = false;

    // The website data store's cookies the request sends and keeps (none: no cookies at all).
    std::shared_ptr<CookieJar> cookies;
};

struct URLResponse {
    int status = 0;  // the HTTP status code
    std::string body;
    // The header fields of the answer (of the last one when redirects were followed), names in lower
    // case; a repeated field keeps its last value.
    std::map<std::string, std::string> headers = {};
    // The body was cut at the request's cap.
    bool truncated = false;
};

// A transport failure (no connection, time-out, a body over the cap) with a readable description.
struct URLError {
    std::string description;
};

struct URLTaskResult {
    std::optional<URLResponse> response;  // present when the server answered
    std::optional<URLError> error;        // present when it did not
};

class URLSession {
public:
    using Completion = std::function<void(URLTaskResult)>;

    static constexpr std::size_t defaultBodyCap = 8u << 20;

    explicit URLSession(std::string label = "vorn.urlsession", std::size_t bodyCap = defaultBodyCap);
    // Waits for the tasks already started.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // The application's session.
    static URLSession& shared();

    // Starts the request at once on the session's queue; `completion` runs there exactly once.
    void dataTask(URLRequest request, Completion completion);
    // Runs the request on the calling thread (the session's queue uses this).
    URLTaskResult perform(const URLRequest& request) const;
    // Runs all the requests at once on the calling thread (one transfer each, no thread each) and
    // returns when every one has ended; the results are in the requests' order.
    std::vector<URLTaskResult> performAll(const std::vector<URLRequest>& requests) const;

    // Whether `text` makes a URL the session can request: http or https with a host.
    static bool isRequestableURL(const std::string& text);

private:
    std::size_t bodyCap_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vorn
