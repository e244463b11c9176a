/*
 * Answers two questions on one serial queue: whether the keychain holds a token, and what the
 * account looks like right now. The token and the URL session are touched only on that queue and
 * need no lock, while the presence answer and its waiters are shared with callers under the mutex.
 * A full read goes from the token to the accounts and zones, then sends the planned requests
 * together, fetches further pages and merges everything into one snapshot. Failures travel as
 * data, either as a reason under `denied` or as an error body shaped like the API's own, and
 * results return through the loop's poster.
 */
#include "Vorn/cloudflare/CloudflareClient.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/VornVersion.h"
#include "Vorn/base/Log.h"
#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "VornCore/cloudflare/CloudflareReadPlan.h"

namespace vorn {

namespace {

constexpr const char* kApiDefault = "cloudflare.api";

// The body a request gets when no answer arrived: the readers make "0 " and the description of it
// for REST sections, the description alone for GraphQL ones.
std::string failureBody(const std::string& message) {
    // The message may hold bytes that are not UTF-8, and the default handler of dump() would throw
    // on them; `replace` puts a substitute character there. The three arguments before it are the
    // defaults, spelled out to reach the fourth.
    return nlohmann::json{{"success", false}, {"errors", {{{"code", 0}, {"message", message}}}}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string hostOf(const std::string& base) {
    const auto scheme = base.find("://");
    if (scheme == std::string::npos) return "";
    std::string rest = base.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    // Handled before the port is cut, because the address itself contains colons. With no closing
    // bracket, find() gives npos, the sum wraps to 0 and the host comes out empty.
    if (!rest.empty() && rest[0] == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

}  // namespace

std::shared_ptr<CloudflareClient> CloudflareClient::make(RunLoop& loop) {
    return std::make_shared<CloudflareAPIClient>(loop, CloudflareAPIClient::standard());
}

CloudflareAPIClient::Settings CloudflareAPIClient::standard() {
    Settings s;
    s.apiBase = UserDefaults::standard().string(kApiDefault).value_or(kCloudflareAPI);
    if (FileSystem::attributes("/usr/bin/security")) {
        s.securityTool = "/usr/bin/security";
    } else {
        // The helper is looked for beside the running program, whatever the working directory is;
        // a path without a slash falls back to ".".
        const std::string self = ProcessTable::executablePath(::getpid());
        const auto slash = self.rfind('/');
        s.securityTool = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vorn-security";
    }
    return s;
}

std::string CloudflareAPIClient::keychainCommand() {
    const std::string tool = standard().securityTool;
    return tool == "/usr/bin/security" ? "security" : tool;
}

Cloudflare::Origins CloudflareAPIClient::origins() { return {kCloudflareDash, kCloudflareZeroTrust}; }

bool CloudflareAPIClient::trustedBase(const std::string& base) {
    if (!URLSession::isRequestableURL(base)) return false;
    if (base.rfind("https://", 0) == 0) return true;
    // Plain http only to this machine: localhost, ::1, or an IPv4 literal 127.a.b.c (a name that only
    // begins like one, such as 127.0.0.1.example.com, is somewhere else).
    const std::string host = hostOf(base);
    if (host == "localhost" || host == "[::1]") return true;
    int parts = 1, digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && ++digits <= 3) {
        } else {
            return false;
        }
    }
    // `digits > 0` turns away a trailing dot, as in "127.0.0.", which the loop would let through.
    // An empty host still has one group and fails here too.
    return parts == 4 && digits > 0 && host.rfind("127.", 0) == 0;
}

CloudflareAPIClient::CloudflareAPIClient(RunLoop& loop, Settings settings)
    : loop_(loop),
      settings_(std::move(settings)),
      queue_("vorn.cloudflare", loop) {}

// Defined here because the header only declares URLSession, and the unique_ptr needs the complete
// type to delete it.
CloudflareAPIClient::~CloudflareAPIClient() = default;

void CloudflareAPIClient::waitIdle() { queue_.waitIdle(); }

int CloudflareAPIClient::securityRuns() const {
    std::lock_guard lock(mutex_);
    return securityRuns_;
}

// Whole seconds since the epoch, rounded down: 1000.9 becomes 1000.
double CloudflareAPIClient::nowWall() const {
    return std::floor(std::chrono::duration<double>(loop_.clock().wallNow().time_since_epoch()).count());
}

// Blocks until the tool ends or times out, so the client calls it on its queue. A run is counted
// before the launch, which means a tool that fails to start counts as well.
std::pair<int, std::string> CloudflareAPIClient::security(const std::vector<std::string>& args) {
    {
        std::lock_guard lock(mutex_);
        ++securityRuns_;
    }
    ProcessSpec spec;
    spec.argv = {settings_.securityTool};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.timeoutSeconds = settings_.securityTimeout;
    spec.outputLimit = 1u << 20;
    ProcessResult result = ChildProcess::runSync(spec);
    // The order matters: a run stopped by the time limit may also report a signal and must still
    // read as 124. Other signals follow the shell's custom, so signal 9 gives 137.
    if (!result.launched) return {126, ""};
    if (result.timedOut) return {124, ""};
    if (result.signal != 0) return {128 + result.signal, ""};
    return {result.exitCode, result.standardOutput};
}

// ---- Presence

bool CloudflareAPIClient::storeMissing(int status) const {
    // The tool's path is part of the test: the same 53 from the system's tool counts as an
    // ordinary failure, and readToken reports it with its number.
    return status == 53 && settings_.securityTool != "/usr/bin/security";
}

void CloudflareAPIClient::checkPresence() {
    // A locked keychain (36) holds the item but will not hand it out yet: the tile opens and says so,
    // rather than passing for a machine without a token.
    const int status = security({"find-generic-password", "-s", Cloudflare::keychainService}).first;
    // Other statuses, a time-out included, count as no token until the next check.
    const bool found = status == 0 || status == 36;
    const double at = loop_.now();
    std::vector<std::function<void(bool)>> waiting;
    {
        // The tool has already finished, so no caller waits on the mutex for a process. The
        // answer, the cleared flag and the swap belong under one lock: a later caller then either
        // finds the fresh answer or starts a new check, and no callback is left in a list that
        // nobody empties.
        std::lock_guard lock(mutex_);
        present_ = std::make_pair(found, at);
        noSecretService_ = storeMissing(status);
        checking_ = false;
        waiting.swap(waiting_);
    }
    if (waiting.empty()) return;
    // Posted after the lock is released, so the callbacks run on the loop and may call this client
    // again.
    loop_.poster().post([waiting = std::move(waiting), found] {
        for (const auto& done : waiting) done(found);
    });
}

// Returns the last known answer at once, even a stale one, and false before the first check has
// ended. A stale answer also queues a check, whose result later calls see. With 30 seconds of
// freshness, an answer from second 100 is renewed by a call at 130 or after.
bool CloudflareAPIClient::tokenPresent() {
    std::lock_guard lock(mutex_);
    const bool fresh = present_ && loop_.now() - present_->second < settings_.presenceFor;
    if (!fresh && !checking_) {
        checking_ = true;
        queue_.async([this] { checkPresence(); });
    }
    return present_ && present_->first;
}

bool CloudflareAPIClient::noSecretService() {
    std::lock_guard lock(mutex_);
    return noSecretService_;
}

void CloudflareAPIClient::tokenPresentThen(std::function<void(bool)> done) {
    std::unique_lock lock(mutex_);
    if (present_ && loop_.now() - present_->second < settings_.presenceFor) {
        const bool found = present_->first;
        // `done` may call back into this client, and the mutex is not recursive.
        lock.unlock();
        done(found);
        return;
    }
    // Joins the check under way if there is one; otherwise the lines below start it. Either way
    // the callback is in the list before that check can swap it out.
    waiting_.push_back(std::move(done));
    if (checking_) return;
    checking_ = true;
    queue_.async([this] { checkPresence(); });
}

// ---- Requests

URLRequest CloudflareAPIClient::request(const std::string& path, const std::optional<std::string>& body) const {
    URLRequest r;
    r.url = settings_.apiBase + Cloudflare::apiPath + path;
    r.timeoutSeconds = settings_.requestTimeout;
    // A followed redirect could carry the Authorization header to another address.
    r.followRedirects = false;
    r.headers["Authorization"] = "Bearer " + token_.value_or("");
    if (body) {
        r.method = "POST";
        r.body = *body;
        r.headers["Content-Type"] = "application/json";
    }
    return r;
}

std::string CloudflareAPIClient::answerBody(const URLTaskResult& result) const {
    // An HTTP error keeps its own body, since the API explains refusals there; the made-up body is
    // for requests with no response at all.
    if (result.response) return result.response->body;
    return failureBody(result.error ? result.error->description : "no answer");
}

std::vector<std::string> CloudflareAPIClient::getAll(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& wanted) {
    // One body per request, in request order, on each way out. get() and the index lists in read()
    // and followPages() rely on that. Without a token the bodies stay empty strings.
    std::vector<std::string> bodies(wanted.size());
    if (!token_) return bodies;
    if (!trustedBase(settings_.apiBase)) {
        // The token never goes to an address that is not this API's over https.
        for (auto& b : bodies) b = failureBody("the API address is not https");
        return bodies;
    }
    std::vector<URLRequest> requests;
    for (const auto& [path, body] : wanted) requests.push_back(request(path, body));
    // Made on the first read, on the queue: a desk that never reads starts no session.
    if (!session_) session_ = std::make_unique<URLSession>("vorn.cloudflare.session");
    auto results = session_->performAll(requests);
    for (std::size_t i = 0; i < results.size(); ++i) bodies[i] = answerBody(results[i]);
    return bodies;
}

std::string CloudflareAPIClient::get(const std::string& path, const std::optional<std::string>& body) {
    return getAll({{path, body}}).front();
}

// The three vectors run in parallel, and an empty path marks a list that has no pages to follow.
// With a cap of 20, a list reporting 25 pages is logged and pages 2 to 20 are fetched.
void CloudflareAPIClient::followPages(std::vector<Cloudflare::Bodies>& lists, const std::vector<std::string>& paths,
                                      const std::vector<std::string>& labels) {
    std::vector<std::pair<std::string, std::optional<std::string>>> wanted;
    // The list each request belongs to. If list 0 has 3 pages and list 2 has 2, the owners are 0,
    // 0, 2. Pages are queued in rising order, so each list also grows in page order.
    std::vector<std::size_t> owner;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].empty() || paths[i].empty()) continue;
        const int pages = Cloudflare::totalPages(lists[i].front());
        if (pages <= 1) continue;
        if (pages > settings_.pageCap)
            Log::warn("cloudflare: " + labels[i] + " lists " + std::to_string(pages) + " pages; only the first " +
                      std::to_string(settings_.pageCap) + " are read");
        for (int page = 2; page <= std::min(pages, settings_.pageCap); ++page) {
            wanted.emplace_back(Cloudflare::pagePath(paths[i], page), std::nullopt);
            owner.push_back(i);
        }
    }
    if (wanted.empty()) return;
    auto bodies = getAll(wanted);
    for (std::size_t k = 0; k < bodies.size(); ++k) lists[owner[k]].push_back(std::move(bodies[k]));
}

// ---- One read

bool CloudflareAPIClient::readToken(Cloudflare::Snapshot& s) {
    // "-w" makes the tool print the secret itself; the presence check leaves it out and needs the
    // status alone.
    auto [status, out] = security({"find-generic-password", "-s", Cloudflare::keychainService, "-w"});
    if (status == 0) {
        token_ = Cloudflare::trimmedToken(out);
        return true;
    }
    s.denied["TOKEN"] = status == 36   ? Cloudflare::keychainLocked
                        : status == 44 ? "no CLOUDFLARE_API_TOKEN in the Keychain"
                        : storeMissing(status) ? Cloudflare::noSecretService
                            : "Keychain read failed (security exit " + std::to_string(status) + ")";
    return false;
}

Cloudflare::Snapshot CloudflareAPIClient::read() {
    using namespace Cloudflare;
    Snapshot s;
    s.fetchedAt = nowWall();
    // The token outlives the read, so later reads skip the keychain until the API refuses it.
    if (!token_ && !readToken(s)) return s;

    auto accountsRead = accounts(get(accountsPath));
    if (accountsRead.error && tokenRefused(*accountsRead.error)) {
        // The stored token may have been replaced: read it again once and retry.
        // Without a token both requests would read "not JSON" and the tile would never say why: the
        // keychain's reason is the answer.
        token_.reset();
        if (!readToken(s)) return s;
        accountsRead = accounts(get(accountsPath));
    }
    // A second refusal ends here and the token stays set; the next read is then refused as well
    // and asks the keychain again.
    if (accountsRead.error) s.denied["ACCOUNT"] = *accountsRead.error;
    if (!accountsRead.rows.empty()) s.account = accountsRead.rows.front();

    std::vector<Bodies> zonePages{{get(zonesPath)}};
    followPages(zonePages, {zonesPath}, {"ZONES"});
    auto zonesRead = zones(zonePages.front());
    s.zones = std::move(zonesRead.rows);
    if (zonesRead.error) s.denied["ZONES"] = *zonesRead.error;
    // The zones are read even without an account, but the plan below needs its id. This early
    // return keeps the start time as `fetchedAt`.
    if (!s.account) return s;

    // Taken once and given to both the plan and the merge, so that the answers are read against
    // the same times they were asked for.
    const ReadTimes times = readTimes(nowWall());
    const auto plan = readPlan(s.account->id, s.zones, times);
    std::vector<std::pair<std::string, std::optional<std::string>>> wanted;
    // Maps a sent request back to its plan entry. If entries 0, 1 and 3 are sent, the third body
    // belongs to answers[3], and answers[2] stays empty.
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (!plan[i].sent()) continue;
        wanted.emplace_back(plan[i].path, plan[i].body);
        index.push_back(i);
    }
    auto bodies = getAll(wanted);
    std::vector<Bodies> answers(plan.size());
    for (std::size_t k = 0; k < bodies.size(); ++k) answers[index[k]] = {std::move(bodies[k])};
    std::vector<std::string> paths, labels;
    for (const auto& entry : plan) {
        // Entries that are not REST get an empty path, which followPages skips.
        paths.push_back(entry.rest() ? entry.path : "");
        labels.push_back(entry.label);
    }
    followPages(answers, paths, labels);
    mergeRead(s, plan, answers, times);
    s.fetchedAt = nowWall();
    Log::info(summaryLine(s));
    return s;
}

void CloudflareAPIClient::fetch(Done done) {
    RunLoop::Poster poster = loop_.poster();
    queue_.async([this, done = std::move(done), poster]() mutable {
        // Held by a shared_ptr so that the posted function stays copyable, as std::function
        // demands, and can still move the snapshot out.
        auto snapshot = std::make_shared<Cloudflare::Snapshot>(read());
        poster.post([done = std::move(done), snapshot] { done(std::move(*snapshot)); });
    });
}

}  // namespace vorn
