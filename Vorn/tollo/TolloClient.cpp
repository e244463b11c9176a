#include "Vorn/tollo/TolloClient.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"

namespace vorn {

bool TolloClient::enrolled() { return Paths::exists(Paths::join(Paths::home(), ".tollo/satellite.json")); }

namespace {

class UnstartedClient final : public TolloClient {
public:
    explicit UnstartedClient(RunLoop& loop) : loop_(loop) {}
    void fetch(std::optional<std::string>, std::optional<int>, Done done) override {
        Failure failure{"`tollo` could not be started", "this build of Vorn does not run the fleet-comms tool yet",
                        std::nullopt};
        loop_.post([done = std::move(done), failure] { done(failure); });
    }
    void show(const std::string&, long long, ShowDone done) override {
        loop_.post([done = std::move(done)] { done(std::nullopt); });
    }

private:
    RunLoop& loop_;
};

}  // namespace

std::shared_ptr<TolloClient> TolloClient::standIn(RunLoop& loop) { return std::make_shared<UnstartedClient>(loop); }

}  // namespace vorn
