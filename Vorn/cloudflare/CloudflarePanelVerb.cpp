// The `cloudflare` verb and the status report every accepted sub-verb answers with.
#include <nlohmann/json.hpp>

#include "Vorn/base/CommandResult.h"
#include "Vorn/base/DeferredReply.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflarePanel.h"
#include "Vorn/cloudflare/CloudflareTile.h"
#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn {

namespace {

// Refused `cloudflare open`: how to store the token it needs, and first to start a Secret Service
// where there is none to store it in.
CommandResult noToken(CloudflareClient* client) {
    return CommandResult::refusal(ReplyCode::notFound,
                                  Cloudflare::noTokenRefusal(CloudflareAPIClient::keychainCommand(),
                                                             client && client->noSecretService()));
}

}  // namespace

nlohmann::json CloudflarePanel::status() {
    const bool token = client && client->tokenPresent();
    return ServiceReports::cloudflareReport(token, tile != nullptr, tile && tile->view->scanning(), snapshot.get());
}

CommandResult CloudflarePanel::cli(const std::vector<std::string>& words) {
    const std::string sub = words.empty() ? "status" : words[0];
    if (sub == "open") {
        // The keychain is never asked on the main thread: a fresh answer decides at once; otherwise
        // the reply waits for the check (answered by the socket when it ends), so that it tells what
        // the check decided. Where no later reply can be given, this reply is the status of the moment.
        struct Check {
            bool inCall = true;
            std::optional<bool> present;
            std::optional<DeferredReply::Send> later;
        };
        auto check = std::make_shared<Check>();
        std::weak_ptr<CloudflarePanel> weak = weak_from_this();
        if (client)
            client->tokenPresentThen([check, weak](bool present) {
                check->present = present;
                if (check->inCall) return;
                auto self = weak.lock();
                if (self && present && !self->isOpen()) self->toggle();
                if (!check->later) return;
                if (!self) return (*check->later)(CommandResult::refusal(ReplyCode::noManager, "window manager unavailable"));
                (*check->later)(present ? CommandResult::success(self->status()) : noToken(self->client.get()));
            });
        check->inCall = false;
        if (!client || check->present == false) return noToken(client.get());
        if (check->present == true && !isOpen()) toggle();
        if (!check->present) check->later = DeferredReply::take();
    } else if (sub == "close") {
        if (isOpen()) toggle();
    } else if (sub == "refresh") {
        refresh();
    } else if (sub != "status") {
        return CommandResult::refusal(ReplyCode::usage, "usage: vorn cloudflare [open|close|refresh|status]");
    }
    return CommandResult::success(status());
}

}  // namespace vorn
