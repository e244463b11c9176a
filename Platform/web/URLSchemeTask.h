#pragma once
// One request of a web view to the handler of a custom scheme (WKURLSchemeTask): the handler answers
// with a response (status and headers), any number of data pieces and a finish, or a failure. Once
// the view stops the task (it navigated away or went) nothing more is delivered and `stopped()`
// tells the handler to stop its work. Main thread only, like the view.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class URLSchemeTask {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Receiver {
        std::function<void(int status, const Headers& headers)> response;
        std::function<void(const std::string& piece)> data;
        std::function<void()> finish;
        std::function<void(const std::string& error)> fail;
    };

    URLSchemeTask(std::string url, Receiver receiver);

    const std::string& url() const { return url_; }
    uint64_t identity() const { return identity_; }
    bool stopped() const { return stopped_; }
    bool finished() const { return finished_; }

    void didReceiveResponse(int status, const Headers& headers);
    void didReceiveData(const std::string& piece);
    void didFinish();
    void didFail(const std::string& error);
    // The view no longer wants the answer.
    void stop();

private:
    std::string url_;
    uint64_t identity_;
    Receiver receiver_;
    bool stopped_ = false;
    bool finished_ = false;
};

class WebView;

class URLSchemeHandler {
public:
    virtual ~URLSchemeHandler() = default;
    virtual void start(WebView& view, const std::shared_ptr<URLSchemeTask>& task) = 0;
    virtual void stop(WebView& view, const std::shared_ptr<URLSchemeTask>& task) = 0;
};

}  // namespace vorn
