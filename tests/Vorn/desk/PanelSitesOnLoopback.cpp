// Every web panel a test opens (from the menu, a hot key, a socket verb or a saved desk) loads from a
// loopback server of the test process, never from the network.
#include <gtest/gtest.h>

#include <memory>

#include "VornCore/config/WebPanelCatalog.h"
#include "support/LoopbackHTTPServer.h"

namespace vorn::test {
namespace {

class PanelSitesOnLoopback : public ::testing::Environment {
public:
    void SetUp() override {
        server_ = std::make_unique<LoopbackHTTPServer>();
        std::string site = server_->url("");
        auto& sites = WebPanelCatalog::sites();
        sites.claude = sites.messages = sites.views = site;
    }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<LoopbackHTTPServer> server_;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new PanelSitesOnLoopback);

}  // namespace
}  // namespace vorn::test
