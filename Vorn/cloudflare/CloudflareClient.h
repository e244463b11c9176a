#pragma once
// What the desk uses of the Cloudflare API client: whether a token is stored, and one full read of
// the account, delivered on the main loop. The program's client until the API client is built
// (`standIn`) finds no token on this machine and answers every read at once with the snapshot the
// API client gives without a token: empty but for the "TOKEN" entry of its refused sections.
#include <functional>
#include <memory>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn {

class RunLoop;

class CloudflareClient {
public:
    using Done = std::function<void(Cloudflare::Snapshot)>;
    virtual ~CloudflareClient() = default;

    virtual bool tokenPresent() = 0;
    // `done` runs on the main loop, always with a snapshot.
    virtual void fetch(Done done) = 0;

    static std::shared_ptr<CloudflareClient> standIn(RunLoop& loop);
};

}  // namespace vorn
