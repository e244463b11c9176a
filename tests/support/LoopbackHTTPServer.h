#pragma once
// A loopback HTTP/1.1 server for tests. Its replies come from a routing function of the request, or,
// made without one, are the scripted replies in order (a request beyond the script gets an empty 200).
// Every connection is served on its own thread, so that requests sent together are answered
// together; every request read is recorded (method, path, headers, body). A reply may wait, stay
// silent until the server stops (for time-outs), wait for `release`, carry extra header lines (a
// redirect's Location, a Set-Cookie) or leave out its Content-Length.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

class LoopbackHTTPServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        double delaySeconds = 0;  // answer only after this long
        bool silent = false;      // read the request, never answer
        std::map<std::string, std::string> headers = {};
        // Send no Content-Length: the body ends when the connection closes.
        bool undeclaredLength = false;
        bool held = false;  // answer only once release() is called (a test that looks first)
    };
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    using Route = std::function<Reply(const Request&)>;

    // Scripted: each request is answered with the next reply of `script`.
    LoopbackHTTPServer() : LoopbackHTTPServer(Route{}) {}
    explicit LoopbackHTTPServer(Route route) : route_(std::move(route)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 128);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { serve(); });
    }
    ~LoopbackHTTPServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : workers_) t.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void script(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    // A reply with extra header lines (such as "Set-Cookie").
    void script(Reply reply, std::map<std::string, std::string> headers) {
        reply.headers = std::move(headers);
        script(std::move(reply));
    }
    // A redirect to `location` with the given 3xx status.
    void scriptRedirect(int status, const std::string& location) { script(Reply{status, ""}, {{"Location", location}}); }
    // Lets held replies go.
    void release() { released_ = true; }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The most connections that were being answered at one moment.
    int mostAtOnce() const { return most_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, client] {
                const int now = ++busy_;
                for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {
                }
                handle(client);
                --busy_;
                ::close(client);
            });
        }
    }

    static std::string lower(std::string s) {
        for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    void handle(int client) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos, wanted = 0;
        Request req;
        while (!stop_) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            data.append(buffer, size_t(n));
            if (headerEnd == std::string::npos) {
                headerEnd = data.find("\r\n\r\n");
                if (headerEnd == std::string::npos) continue;
                const std::string head = data.substr(0, headerEnd);
                const size_t lineEnd = head.find("\r\n");
                const std::string first = head.substr(0, lineEnd);
                const size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
                req.method = first.substr(0, sp1);
                req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
                size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
                while (at < head.size()) {
                    size_t end = head.find("\r\n", at);
                    if (end == std::string::npos) end = head.size();
                    const std::string line = head.substr(at, end - at);
                    const size_t colon = line.find(':');
                    if (colon != std::string::npos) {
                        std::string value = line.substr(colon + 1);
                        value.erase(0, value.find_first_not_of(' '));
                        req.headers[lower(line.substr(0, colon))] = value;
                    }
                    at = end + 2;
                }
                if (req.headers.count("content-length")) wanted = std::stoul(req.headers["content-length"]);
            }
            if (data.size() >= headerEnd + 4 + wanted) break;
        }
        if (stop_) return;
        req.body = data.substr(headerEnd + 4, wanted);
        Reply reply;
        {
            // A scripted reply is taken with the request's record: a test that saw the request
            // recorded and scripts the next reply never gives it to this one.
            std::lock_guard lock(mutex_);
            requests_.push_back(req);
            if (!route_ && !replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        if (route_) reply = route_(req);
        if (reply.silent) {
            while (!stop_) {
                pollfd p{client, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) {
                    char c;
                    if (::read(client, &c, 1) <= 0) return;  // the client gave up
                }
            }
            return;
        }
        for (double waited = 0; waited < reply.delaySeconds && !stop_; waited += 0.01) ::poll(nullptr, 0, 10);
        while (reply.held && !released_ && !stop_) ::poll(nullptr, 0, 20);
        std::string extra;
        for (const auto& [name, value] : reply.headers) extra += name + ": " + value + "\r\n";
        const std::string length =
            reply.undeclaredLength ? "" : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        const std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Answered\r\n" + length + extra +
                                     "Connection: close\r\n\r\n" + reply.body;
        size_t done = 0;
        while (done < response.size()) {
            // A client that hung up part-way must not raise SIGPIPE in the test process.
            ssize_t n = ::send(client, response.data() + done, response.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

    Route route_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::atomic<int> busy_{0}, most_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::list<std::thread> workers_;
    std::deque<Reply> replies_;
    std::vector<Request> requests_;
};

}  // namespace vorn::test
