#pragma once
// A loopback HTTP/1.1 server for tests: answers each request with the next scripted reply (status and
// body, or silence until the server stops, for time-outs) and records every request it read (method,
// path, headers, body). One connection at a time on its own thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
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
        bool silent = false;  // read the request, never answer
        double delaySeconds = 0;  // answer only after this long
        bool held = false;        // answer only once release() is called (a test that looks first)
    };
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    LoopbackHTTPServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHTTPServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void script(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back({std::move(reply), {}});
    }
    // A reply with extra header lines (such as "Set-Cookie").
    void script(Reply reply, std::map<std::string, std::string> headers) {
        std::lock_guard lock(mutex_);
        replies_.push_back({std::move(reply), std::move(headers)});
    }
    // A redirect to `location` with the given 3xx status.
    void scriptRedirect(int status, const std::string& location) {
        std::lock_guard lock(mutex_);
        replies_.push_back({Reply{status, ""}, {{"Location", location}}});
    }
    // Lets held replies go.
    void release() { released_ = true; }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }

    static std::string lower(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    void handle(int client) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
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
                std::string head = data.substr(0, headerEnd);
                size_t lineEnd = head.find("\r\n");
                std::string first = head.substr(0, lineEnd);
                size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
                req.method = first.substr(0, sp1);
                req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
                size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
                while (at < head.size()) {
                    size_t end = head.find("\r\n", at);
                    if (end == std::string::npos) end = head.size();
                    std::string line = head.substr(at, end - at);
                    size_t colon = line.find(':');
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
        std::map<std::string, std::string> headers;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(req);
            if (!replies_.empty()) {
                reply = replies_.front().reply;
                headers = replies_.front().headers;
                replies_.pop_front();
            }
        }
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
        for (double waited = 0; waited < reply.delaySeconds && !stop_; waited += 0.05) ::poll(nullptr, 0, 50);
        while (reply.held && !released_ && !stop_) ::poll(nullptr, 0, 20);
        std::string extra;
        for (const auto& [name, value] : headers) extra += name + ": " + value + "\r\n";
        std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Length: " +
                               std::to_string(reply.body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + reply.body;
        size_t done = 0;
        while (done < response.size()) {
            ssize_t n = ::write(client, response.data() + done, response.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    struct Scripted {
        Reply reply;
        std::map<std::string, std::string> headers;
    };
    std::deque<Scripted> replies_;
    std::vector<Request> requests_;
};

}  // namespace vorn::test
