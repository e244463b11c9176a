#include "Vorn/cloudflare/CloudflareClient.h"

#include <chrono>

#include "Platform/core/RunLoop.h"

namespace vorn {

namespace {

class TokenlessClient final : public CloudflareClient {
public:
    explicit TokenlessClient(RunLoop& loop) : loop_(loop) {}
    bool tokenPresent() override { return false; }
    void fetch(Done done) override {
        Cloudflare::Snapshot snapshot;
        snapshot.fetchedAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        snapshot.denied["TOKEN"] = "no CLOUDFLARE_API_TOKEN in the Keychain";
        loop_.post([done = std::move(done), snapshot = std::move(snapshot)]() mutable { done(std::move(snapshot)); });
    }

private:
    RunLoop& loop_;
};

}  // namespace

std::shared_ptr<CloudflareClient> CloudflareClient::standIn(RunLoop& loop) { return std::make_shared<TokenlessClient>(loop); }

}  // namespace vorn
