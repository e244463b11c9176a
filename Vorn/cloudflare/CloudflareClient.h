#pragma once
// What the desk uses of the Cloudflare API client: whether a token is stored, and one full read of
// the account, delivered on the main loop with every refusal inside the snapshot.
//
// `CloudflareAPIClient` is the program's client. The token comes from the keychain tool (the item
// "CLOUDFLARE_API_TOKEN"), once per process and again only after "/accounts" refuses it; it is never
// logged, shown or written. A read runs on the serial queue "vorn.cloudflare": "/accounts" and the
// zones first, then the sixteen requests of the account all at once on the URL session, merged in a
// fixed order. The token goes only to the API base, which must be https (plain http only to this
// machine, for tests); redirects are not followed.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/core/SerialQueue.h"
#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/cloudflare/CloudflareLinks.h"
#include "VornCore/cloudflare/CloudflareRest.h"

namespace vorn {

class RunLoop;
class URLSession;
struct URLRequest;
struct URLTaskResult;

class CloudflareClient {
public:
    using Done = std::function<void(Cloudflare::Snapshot)>;
    virtual ~CloudflareClient() = default;

    // Whether a token is stored (in a locked keychain too), as last checked; never blocks its caller.
    virtual bool tokenPresent() = 0;
    // The same answer once it is fresh, on the main loop (at once when it already is).
    virtual void tokenPresentThen(std::function<void(bool)> done) { done(tokenPresent()); }
    // Whether the last check found no Secret Service on this desktop to keep a token in (so that
    // storing one cannot work until one is started).
    virtual bool noSecretService() { return false; }
    // `done` runs on the main loop, always with a snapshot.
    virtual void fetch(Done done) = 0;

    // The program's client with the build's settings.
    static std::shared_ptr<CloudflareClient> make(RunLoop& loop);
};

class CloudflareAPIClient final : public CloudflareClient, public std::enable_shared_from_this<CloudflareAPIClient> {
public:
    struct Settings {
        std::string apiBase;       // "https://api.cloudflare.com" (the version path is added)
        std::string securityTool;  // "/usr/bin/security", else vorn-security beside the program
        double securityTimeout = 5;
        double requestTimeout = 20;
        double presenceFor = 30;  // seconds a presence answer stays fresh
        int pageCap = 20;
    };
    // The build's API base ("cloudflare.api" in the user defaults overrides it) and keychain tool.
    static Settings standard();
    // The keychain tool as the user types it in a shell: "security" where the system has it, else
    // the path of vorn-security beside the program.
    static std::string keychainCommand();
    // The dashboard's origins (build settings).
    static Cloudflare::Origins origins();

    CloudflareAPIClient(RunLoop& loop, Settings settings);
    ~CloudflareAPIClient() override;

    bool tokenPresent() override;
    void tokenPresentThen(std::function<void(bool)> done) override;
    bool noSecretService() override;
    void fetch(Done done) override;

    // Tests: wait for the queue, and count the keychain tool's runs.
    void waitIdle();
    int securityRuns() const;

    // The keychain tool's answer: exit status (124 on time-out, 126 when it cannot start) and output.
    std::pair<int, std::string> security(const std::vector<std::string>& args);
    // Whether the token may go to this API base: https, or http to a loopback address.
    static bool trustedBase(const std::string& base);

private:
    Cloudflare::Snapshot read();
    URLRequest request(const std::string& path, const std::optional<std::string>& body) const;
    std::string answerBody(const URLTaskResult& result) const;
    std::string get(const std::string& path, const std::optional<std::string>& body = std::nullopt);
    // Sends the requests at once; the bodies in order.
    std::vector<std::string> getAll(const std::vector<std::pair<std::string, std::optional<std::string>>>& requests);
    // The later pages of REST lists whose first page reports more, fetched together.
    void followPages(std::vector<Cloudflare::Bodies>& lists, const std::vector<std::string>& paths,
                     const std::vector<std::string>& labels);
    void checkPresence();
    // Whether the keychain tool's exit status says there is no Secret Service to keep items in
    // (vorn-security's 53; the system's own tool has no such answer).
    bool storeMissing(int status) const;
    // The keychain read of the token; false with the snapshot's "TOKEN" reason when it failed.
    bool readToken(Cloudflare::Snapshot& snapshot);
    double nowWall() const;

    RunLoop& loop_;
    Settings settings_;
    std::unique_ptr<URLSession> session_;  // only on the queue
    std::optional<std::string> token_;  // only on the queue

    mutable std::mutex mutex_;  // guards what follows
    std::optional<std::pair<bool, double>> present_;
    bool noSecretService_ = false;
    bool checking_ = false;
    std::vector<std::function<void(bool)>> waiting_;
    int securityRuns_ = 0;

    SerialQueue queue_;  // last: its thread ends before the fields it uses
};

}  // namespace vorn
