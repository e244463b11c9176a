/*
 * Runs HTTP requests through libcurl, singly or many at once, on the caller's thread or a
 * session's queue. Each request gets a Transfer, which owns the easy handle and whatever that
 * handle points at: prepare sets the options, libcurl drives the transfer, and finish turns the
 * outcome into a response or an error. While it runs, writeBody and readHeader fill the Transfer's
 * Sink and can stop it early by returning 0. They leave a flag there, which finish reads to tell
 * the reasons apart. dataTask goes through perform, and so do the requests that performAll cannot
 * run side by side.
 */
#include "Platform/net/URLSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/core/SerialQueue.h"
#include "Platform/net/CookieJar.h"
#include "Platform/security/CryptoLibrary.h"

namespace vorn {

namespace {

// Concurrent first callers wait in call_once until the set-up has finished, so none of them goes
// on to use libcurl half initialised.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        CryptoLibrary::start();  // before libcurl brings up TLS
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// What the two callbacks and finish share for one transfer. Any callback abort reaches finish as
// the same libcurl write error, so each reason for stopping has its own flag here.
struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool overflow = false;
    bool truncate = false;
    bool truncated = false;
    // Points into the caller's request, which therefore has to outlive the transfer; null means
    // the body is collected.
    const std::function<bool(const char*, std::size_t)>* chunk = nullptr;
    bool refused = false;
    std::map<std::string, std::string> headers;
    std::optional<std::uint64_t> declaredCap;
    bool declaredOver = false;
    int status = 0;  // of the answer whose fields are being read
};

// libcurl takes any return value other than the number of bytes offered as an order to stop. With
// a chunk handler set, the cap is not consulted.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->chunk) {
        if ((*sink->chunk)(data, n)) return n;
        sink->refused = true;
        return 0;
    }
    // A body of exactly the cap still passes. With a cap of 10, 8 bytes held and 5 arriving,
    // truncation keeps the first 2 of them, while without it the whole response becomes an error.
    if (sink->body.size() + n > sink->cap) {
        if (sink->truncate) {
            sink->body.append(data, sink->cap - sink->body.size());
            sink->truncated = true;
        } else {
            sink->overflow = true;
        }
        return 0;  // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

// Changes ASCII letters only, whatever the locale: 'C' (0x43) becomes 'c' (0x63) by setting bit
// 0x20.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c | 0x20);
    return text;
}

// Also removes the line ending libcurl leaves on a header, so " text/html\r\n" gives "text/html";
// text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One header line of the answer: a status line starts the fields afresh (each answer of a followed
// redirect has its own), a field is kept by its lower-cased name, and a declared length over the
// request's limit ends a successful answer's transfer before its body.
size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The data libcurl hands over is not null-terminated, so it is copied by length before any
    // string search.
    const std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        sink->headers.clear();
        const auto blank = line.find(' ');
        // For "HTTP/1.1 302 Found" the number is read from just after the first blank and ends at
        // the next one, giving 302.
        sink->status = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        return n;
    }
    const auto colon = line.find(':');
    // The empty line that closes the header block also leaves here; returning n lets the transfer
    // go on.
    if (colon == std::string::npos) return n;
    const std::string name = lowered(trimmed(line.substr(0, colon)));
    const std::string value = trimmed(line.substr(colon + 1));
    sink->headers[name] = value;
    if (name == "content-length" && sink->declaredCap && sink->status >= 200 && sink->status <= 299) {
        char* end = nullptr;
        // strtoull sets errno on overflow but never clears it, so an earlier ERANGE would
        // otherwise count against this value. A number too large for 64 bits is over any limit,
        // and a value without digits is ignored.
        errno = 0;
        const unsigned long long declared = std::strtoull(value.c_str(), &end, 10);
        if (end != value.c_str() && (errno == ERANGE || declared > *sink->declaredCap)) {
            sink->declaredOver = true;
            return 0;  // aborts the transfer
        }
    }
    return n;
}

// The pin for CURLOPT_RESOLVE: "host:port:address" for a URL whose host is a name.
std::optional<std::string> pinFor(const std::string& url, const std::string& address) {
    CURLU* parts = curl_url();
    if (!parts) return std::nullopt;
    std::optional<std::string> pin;
    char* host = nullptr;
    char* port = nullptr;
    // CURLU_DEFAULT_PORT supplies the scheme's port when the URL names none, for example 443 for
    // https, because a pin needs an explicit one. A bracketed IPv6 host gives no pin.
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && host[0] != '[') {
        // The fields of a pin are separated by colons, so an IPv6 address has to be bracketed: ::1
        // becomes [::1].
        const bool v6 = address.find(':') != std::string::npos;
        pin = std::string(host) + ":" + port + ":" + (v6 ? "[" + address + "]" : address);
    }
    // Either pointer is still null if an earlier step failed, which curl_free accepts.
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parts);
    return pin;
}

}  // namespace

URLSession::URLSession(std::string label, std::size_t bodyCap)
    : bodyCap_(bodyCap), queue_(std::make_unique<SerialQueue>(std::move(label))) {
    globalInit();
}

// Queued tasks hold a bare this and read bodyCap_, so the queue goes first, while the other
// members are still alive.
URLSession::~URLSession() { queue_.reset(); }

// Created on first use and never deleted, so no static destructor takes the queue away at exit.
URLSession& URLSession::shared() {
    static URLSession* session = new URLSession("vorn.urlsession.shared");
    return *session;
}

void URLSession::dataTask(URLRequest request, Completion completion) {
    // The request and the completion move into the task, which keeps the body and headers alive
    // for as long as libcurl points at them. An empty completion is allowed, and the result is
    // then dropped.
    queue_->async([this, request = std::move(request), completion = std::move(completion)] {
        URLTaskResult result = perform(request);
        if (completion) completion(std::move(result));
    });
}

bool URLSession::isRequestableURL(const std::string& text) {
    std::string rest;
    if (text.rfind("http://", 0) == 0) rest = text.substr(7);
    else if (text.rfind("https://", 0) == 0) rest = text.substr(8);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    // Blanks and control characters, line breaks included, are refused. The unsigned type matters:
    // with a signed char, bytes from 0x80 up would be negative and fail the first test, whereas
    // here they pass.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

namespace {

// One easy handle with everything it points at; the result is read once the transfer has ended.
struct Transfer {
    CURL* curl = nullptr;
    Sink sink;
    // libcurl writes its detailed message here during the transfer; it stays empty when there is
    // none, and finish then falls back to the general text for the code.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    std::unique_lock<std::mutex> cookiesHeld;

    Transfer() = default;
    // The handle holds the addresses of sink and errorText, so a Transfer must stay where it was
    // prepared; performAll keeps each one behind a unique_ptr for that reason.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // Members are destroyed after this body has run, so the cookie lock is still held while the
    // handle is cleaned up.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (resolve) curl_slist_free_all(resolve);
        if (curl) curl_easy_cleanup(curl);
    }

    // False when no handle could be made.
    bool prepare(const URLRequest& request, std::size_t cap) {
        curl = curl_easy_init();
        if (!curl) return false;
        // The request's own cap replaces the session's, whether smaller or larger.
        sink.cap = request.bodyCap.value_or(cap);
        sink.truncate = request.truncateOverCap;
        sink.declaredCap = request.declaredLengthCap;
        if (request.bodyChunk) sink.chunk = &request.bodyChunk;
        for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
        if (request.ignoreCache) {
            headers = curl_slist_append(headers, "Cache-Control: no-cache");
            headers = curl_slist_append(headers, "Pragma: no-cache");
        }
        // Without this, libcurl sends "Expect: 100-continue" for larger bodies and waits for the server.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // CURLOPT_CUSTOMREQUEST changes only the word sent; without NOBODY libcurl would still
        // wait for the body that a HEAD answer never has.
        if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        if (request.body) {
            // libcurl does not copy these bytes, so request.body must stay unchanged until the
            // transfer ends. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Covers the whole transfer, redirects included. 0.5 seconds becomes 500 ms, while 0 would
        // mean no limit to libcurl.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
        // Keeps libcurl from using signals for its time-outs, which do not suit transfers running
        // on several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // The first URL and the redirect targets are restricted separately, so a redirect cannot
        // lead to another scheme such as file.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        if (request.idleTimeoutSeconds > 0) {
            // The low-speed time counts whole seconds and 0 switches it off, so 0.4 is raised to 1
            // and 2.9 becomes 2. Connecting has its own limit in milliseconds, where 2.9 stays
            // 2900.
            const long idle = std::max(1L, static_cast<long>(request.idleTimeoutSeconds));
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.idleTimeoutSeconds * 1000));
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idle);
        }
        if (!request.connectTo.empty()) {
            const auto pin = pinFor(request.url, request.connectTo);
            if (pin) {
                resolve = curl_slist_append(resolve, pin->c_str());
                curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
            }
        }
        // The asterisk matches every host, which overrides proxies set in the environment.
        if (request.noProxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        // The lock lasts as long as this Transfer, so preparing a second one with the same jar on
        // this thread would wait for itself.
        if (request.cookies) cookiesHeld = request.cookies->attach(curl);
        return true;
    }

    URLTaskResult finish(CURLcode code, std::size_t) {
        URLTaskResult result;
        const std::size_t cap = sink.cap;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // The callbacks' flags come before the libcurl code, since an abort of our own would
        // otherwise be reported as a plain write error.
        if (sink.refused) {
            result.error = URLError{"the download could not be stored"};
        } else if (sink.declaredOver) {
            result.error = URLError{"the response declares more than " + std::to_string(*sink.declaredCap) + " bytes"};
        } else if (sink.overflow) {
            // Caps from 1 MiB up are shown in whole MiB, rounded down: 8388608 >> 20 gives 8.
            result.error = URLError{cap >= (1u << 20) ? "the response is larger than " + std::to_string(cap >> 20) + " MiB"
                                                      : "the response is larger than " + std::to_string(cap) + " bytes"};
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result.error = URLError{"The request timed out."};
        } else if (code == CURLE_COULDNT_CONNECT) {
            result.error = URLError{"Could not connect to the server."};
        } else if (code != CURLE_OK && !sink.truncated) {
            // A truncated body also ends with a write error, but that stop was asked for, so it
            // goes on to the response below.
            result.error = URLError{errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code))};
        } else {
            result.response = URLResponse{static_cast<int>(status), std::move(sink.body), std::move(sink.headers),
                                          sink.truncated};
        }
        return result;
    }
};

}  // namespace

// Blocks until the transfer ends. Failures come back in the result, and the Transfer releases its
// handle on every way out.
URLTaskResult URLSession::perform(const URLRequest& request) const {
    globalInit();
    if (!isRequestableURL(request.url)) return URLTaskResult{std::nullopt, URLError{"unsupported URL"}};
    Transfer transfer;
    if (!transfer.prepare(request, bodyCap_)) return URLTaskResult{std::nullopt, URLError{"cannot start the request"}};
    return transfer.finish(curl_easy_perform(transfer.curl), bodyCap_);
}

// Drives the requests without cookies together through one multi handle, then runs the others one
// by one. Each result is stored under its request's index, so the order of finishing does not
// matter.
std::vector<URLTaskResult> URLSession::performAll(const std::vector<URLRequest>& requests) const {
    globalInit();
    std::vector<URLTaskResult> results(requests.size());
    std::vector<std::unique_ptr<Transfer>> transfers(requests.size());
    CURLM* multi = curl_multi_init();
    std::vector<std::size_t> later;  // requests with cookies: a jar takes one transfer at a time
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!isRequestableURL(requests[i].url)) {
            results[i].error = URLError{"unsupported URL"};
            continue;
        }
        // Without a multi handle, every request takes the one-by-one path.
        if (requests[i].cookies || !multi) {
            later.push_back(i);
            continue;
        }
        auto transfer = std::make_unique<Transfer>();
        if (!transfer->prepare(requests[i], bodyCap_)) {
            results[i].error = URLError{"cannot start the request"};
            continue;
        }
        // The index travels in the handle's private pointer, so a finished transfer can be traced
        // back to its request.
        curl_easy_setopt(transfer->curl, CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
        curl_multi_add_handle(multi, transfer->curl);
        transfers[i] = std::move(transfer);
    }
    if (multi) {
        int running = 0;
        do {
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            // Sleeps until there is activity or 200 ms have passed, rather than spinning.
            if (running) curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        } while (running);
        int left = 0;
        // These messages belong to the multi handle, so they are read before any transfer is
        // removed from it.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            void* index = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &index);
            const auto i = reinterpret_cast<std::size_t>(index);
            results[i] = transfers[i]->finish(msg->data.result, bodyCap_);
        }
        // An easy handle must leave the multi handle before it is cleaned up, which clear() does
        // through the destructors; the multi handle itself goes last.
        for (auto& transfer : transfers)
            if (transfer) curl_multi_remove_handle(multi, transfer->curl);
        transfers.clear();
        curl_multi_cleanup(multi);
    }
    for (std::size_t i : later) results[i] = perform(requests[i]);
    return results;
}

}  // namespace vorn
