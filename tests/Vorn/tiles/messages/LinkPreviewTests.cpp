// The link-preview fetcher against a loopback server reached through an injected resolver: cards built,
// cached and announced; redirects; the public-address guard on every hop with the connection pinned
// to the vetted address; size caps, declared lengths and content types; the oEmbed answer; freshness
// of the card files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/net/URLSession.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/tiles/messages/LinkPreview.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using Reply = test::LoopbackHTTPServer::Reply;
using Request = test::LoopbackHTTPServer::Request;

// The two addresses that the fixture's dialler sends to the loopback server. The page host and the
// picture host use different ones.
constexpr char kPublic[] = "93.184.216.34";
constexpr char kOtherPublic[] = "151.101.1.69";
// Starts with the eight-byte PNG signature; the rest is filler and not real image data.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// The title and image are pasted in unescaped, so callers must pass text that is valid inside an
// attribute. An empty image leaves the og:image tag out altogether.
std::string page(const std::string& title, const std::string& image = "") {
    std::string head = "<html><head><meta property=\"og:title\" content=\"" + title + "\">";
    if (!image.empty()) head += "<meta property=\"og:image\" content=\"" + image + "\">";
    return head + "<meta property=\"og:site_name\" content=\"News\"></head><body>hello</body></html>";
}

Reply html(std::string body, std::string type = "text/html; charset=utf-8") {
    return Reply{200, std::move(body), 0, false, {{"Content-Type", std::move(type)}}};
}

Reply redirect(int status, const std::string& to) { return Reply{status, "", 0, false, {{"Location", to}}}; }

// Drops the port, so "news.example:8080" gives "news.example". Without a colon, find returns npos
// and substr keeps the whole value; a request with no Host header gives an empty name.
std::string hostOf(const Request& r) {
    auto it = r.headers.find("host");
    if (it == r.headers.end()) return "";
    return it->second.substr(0, it->second.find(':'));
}

// Names of the test world: each maps to addresses; public ones are dialled on the loopback server.
struct LinkPreviewTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    test::TempDir temp{"vorn-links"};
    std::string dir = temp / "link-previews";
    // Guards the routes, names and lookup counts, which the server's handler and the resolver use
    // while a test is waiting.
    std::mutex mutex;
    std::map<std::string, Reply> routes;  // "host/path"
    // intranet.example has only a private address, while split.example mixes a public one with a
    // private one, which must be enough to refuse it.
    std::map<std::string, std::vector<std::string>> names = {
        {"news.example", {kPublic}},
        {"www.news.example", {kPublic}},
        {"cdn.example", {kOtherPublic}},
        {"intranet.example", {"10.0.0.7"}},
        {"split.example", {kPublic, "192.168.1.4"}},
        {"www.youtube.com", {kPublic}},
    };
    // How often each host was resolved. The resolver hands the count so far to rebinding, so the
    // first lookup is number 0.
    std::map<std::string, int> lookups;
    // When set, it answers for rebind.example in place of the table above, which does not list
    // that name.
    std::function<std::vector<std::string>(const std::string& host, int lookup)> rebinding;
    // The key is host and path joined as they are, since the path brings its own slash:
    // "news.example" + "/story". The server is declared after the mutex and routes, so it is
    // destroyed before the data its handler reads.
    test::LoopbackHTTPServer server{[this](const Request& r) {
        std::lock_guard lock(mutex);
        auto it = routes.find(hostOf(r) + r.path);
        return it == routes.end() ? Reply{404, "none"} : it->second;
    }};
    std::shared_ptr<LinkPreview> preview;
    std::vector<std::string> landed;
    NotificationCenter::Observation observation;

    void SetUp() override {
        RunLoop::setMain(&loop);
        preview = make();
        // The notification carries a pointer to the link's string, so the text is copied into
        // landed here.
        observation = NotificationCenter::defaultCenter().observe(LinkPreview::landed, [this](const Notification& n) {
            landed.push_back(*static_cast<const std::string*>(n.object));
        });
    }
    void TearDown() override {
        // The observer writes into this fixture, so it is cancelled before the members go away.
        observation.cancel();
        RunLoop::setMain(nullptr);
    }

    // Builds a new instance over the same folder. Tests call it again to play a later run, which
    // can answer only from the card files left on disk.
    std::shared_ptr<LinkPreview> make() {
        auto resolve = [this](const std::string& host) -> Result<std::vector<std::string>, std::string> {
            std::lock_guard lock(mutex);
            // A host not seen before starts at 0 and the old value is returned, so n is 0 on the
            // first lookup and 1 on the second.
            const int n = lookups[host]++;
            if (rebinding && host == "rebind.example") return rebinding(host, n);
            auto it = names.find(host);
            if (it == names.end()) return unexpected(std::string("unknown host"));
            return it->second;
        };
        auto dial = [](const std::string& vetted) {
            return vetted == kPublic || vetted == kOtherPublic ? std::string("127.0.0.1") : vetted;
        };
        return std::make_shared<LinkPreview>(dir, resolve, dial);
    }
    void route(const std::string& hostPath, Reply reply) {
        std::lock_guard lock(mutex);
        routes[hostPath] = std::move(reply);
    }
    // The server's port has to be part of the link; hostOf() takes it off again when the request
    // arrives.
    std::string link(const std::string& host, const std::string& path) {
        return "http://" + host + ":" + std::to_string(server.port()) + path;
    }
    // Asks, waits for the fetch to end, and asks again.
    std::optional<URLCard::Card> land(const std::string& url) {
        // This first ask is what queues the fetch, so a link that already has a card cannot be
        // passed here.
        EXPECT_FALSE(preview->card(url)) << "nothing is known before the fetch";
        // The loop is run between looks, so that work handed to it can finish while the test
        // waits.
        EXPECT_TRUE(test::eventually([&] { return preview->pending() == 0; }, 30, [&] { loop.runOnce(0.02); }));
        return preview->card(url);
    }
    int requestsTo(const std::string& host) {
        int n = 0;
        for (const auto& r : server.requests()) n += hostOf(r) == host;
        return n;
    }
    // Sets the file's access and modification times back by whole seconds. It starts from the
    // system clock and not from the fixture's ManualClock, because file times are real times.
    void age(const std::string& path, double seconds) {
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= static_cast<time_t>(seconds);
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
};

TEST_F(LinkPreviewTest, ACardIsBuiltOnceCachedOnDiskAndAnnounced) {
    // The title's outer blanks and inner line break must come out as "Big news". The picture is
    // given as a bare path and has to be resolved against the page's own host.
    route("www.news.example/story", html(page("  Big\n  news  ", "/pic.png")));
    route("www.news.example/pic.png", Reply{200, kPng, 0, false, {{"Content-Type", "image/png"}}});
    const std::string url = link("www.news.example", "/story");
    // An extra ask before land() asks again. The link must still be fetched once, which makes two
    // requests below: one for the page and one for its picture.
    EXPECT_FALSE(preview->card(url));
    auto card = land(url);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->url, url);
    EXPECT_EQ(card->host, "news.example") << "lower-cased, without www.";
    EXPECT_EQ(card->title, "Big news");
    EXPECT_EQ(card->site, "News");
    EXPECT_EQ(card->image, dir + "/" + LinkPreviewFetch::name(url) + ".png") << "named after the page's link";
    EXPECT_TRUE(std::filesystem::exists(card->image));
    EXPECT_EQ(requestsTo("www.news.example"), 2) << "asking twice before the end queued the link once";
    EXPECT_EQ(landed, std::vector<std::string>{url});
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.headers.at("user-agent"), "Mozilla/5.0 (compatible; facebookexternalhit/1.1; vorn-link-preview)");
        EXPECT_EQ(r.headers.at("accept-language"), "en");
        EXPECT_EQ(r.headers.count("cookie"), 0u);
    }
    // The page is requested first and the picture second, since the picture's address is only
    // known from the page. Each names the types it wants.
    EXPECT_EQ(server.requests()[0].headers.at("accept"), "text/html,application/xhtml+xml");
    EXPECT_EQ(server.requests()[1].headers.at("accept"), "image/*");

    // A later run answers from the card file without a request.
    preview = make();
    // The whole card is compared, so every field its equality covers must survive being written to
    // disk and read back.
    EXPECT_EQ(preview->card(url), card);
    EXPECT_EQ(preview->pending(), 0u);
    EXPECT_EQ(requestsTo("www.news.example"), 2);
    EXPECT_EQ(LinkPreviewFetch::name(url).size(), 32u);
}

TEST_F(LinkPreviewTest, ALinkWithoutACardIsRecordedAndNotAnnounced) {
    route("news.example/plain", html("<title>Plain</title>", "text/plain"));
    const std::string url = link("news.example", "/plain");
    EXPECT_FALSE(land(url));
    EXPECT_TRUE(landed.empty());
    // An empty object on disk records that the link was asked about and has no card, which differs
    // from having no file at all.
    std::ifstream in(preview->cardFile(url));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
    preview = make();
    EXPECT_FALSE(preview->card(url));
    EXPECT_EQ(preview->pending(), 0u) << "a fresh no-card record is an answer";
}

TEST_F(LinkPreviewTest, RedirectsAreFollowedOneByOneUpToFour) {
    struct Case {
        int status;
        int hops;
        bool card;
    };
    // Four redirects still arrive and five do not. The status codes are spread over the rows so
    // that each of the five kinds is followed at least once.
    for (const Case c : {Case{301, 4, true}, Case{302, 1, true}, Case{303, 2, true}, Case{307, 3, true},
                         Case{308, 4, true}, Case{302, 5, false}, Case{301, 6, false}}) {
        // The path holds both status and hop count, so no row meets a card file left by another.
        const std::string base = "/r" + std::to_string(c.status) + "-" + std::to_string(c.hops);
        // Builds the chain backwards to 0: with four hops, /4 leads to /3, /2, /1 and then /0, the
        // page itself. Each Location is only a path, so it must be resolved against the current
        // host.
        for (int i = c.hops; i > 0; --i)
            route("news.example" + base + "/" + std::to_string(i), redirect(c.status, base + "/" + std::to_string(i - 1)));
        route("news.example" + base + "/0", html(page("Arrived")));
        auto card = land(link("news.example", base + "/" + std::to_string(c.hops)));
        EXPECT_EQ(card.has_value(), c.card) << c.status << " x" << c.hops;
    }
    // A redirect without a Location ends it.
    route("news.example/nowhere", Reply{302, ""});
    EXPECT_FALSE(land(link("news.example", "/nowhere")));
}

TEST_F(LinkPreviewTest, OnlyPublicHostsAreRequestedOnEveryHop) {
    // The first host is public, so checking only the link that was asked for would let this
    // through. The target has a page that could make a card, so a missing card is not merely a
    // missing page.
    route("news.example/to-intranet", redirect(302, link("intranet.example", "/admin")));
    route("intranet.example/admin", html(page("Secret")));
    route("split.example/page", html(page("Split")));
    route("news.example/page", html(page("Fine")));
    EXPECT_FALSE(land(link("news.example", "/to-intranet")));
    EXPECT_EQ(requestsTo("intranet.example"), 0);
    EXPECT_FALSE(land(link("split.example", "/page"))) << "one private address among public ones";
    EXPECT_EQ(requestsTo("split.example"), 0);
    // The links below must be refused without a request reaching the server. The two with user
    // details point at a page that does exist, so the details alone are the reason; the last one
    // is more than 2000 characters long.
    const int before = int(server.requests().size());
    for (const std::string& url : {std::string("http://user:pw@news.example:") + std::to_string(server.port()) + "/page",
                                   std::string("http://user@news.example:") + std::to_string(server.port()) + "/page",
                                   std::string("ftp://news.example/page"), std::string("http://unknown.example/page"),
                                   "http://news.example/" + std::string(2001, 'a')})
        EXPECT_FALSE(land(url)) << url;
    EXPECT_EQ(int(server.requests().size()), before);

    EXPECT_TRUE(preview->isPublic(link("news.example", "/x")));
    EXPECT_FALSE(preview->isPublic(link("intranet.example", "/x")));
}

TEST_F(LinkPreviewTest, TheTransferGoesToTheVettedAddressNotToALaterAnswer) {
    // The name answers public once, loopback ever after (DNS rebinding).
    rebinding = [](const std::string&, int lookup) {
        // Lookup 0 gives the public address, and each later one gives loopback, where the test
        // server really listens.
        return lookup == 0 ? std::vector<std::string>{kPublic} : std::vector<std::string>{"127.0.0.1"};
    };
    route("rebind.example/page", html(page("Pinned")));
    // This redirect stays on the same host, yet the name is resolved and checked again for the
    // second hop.
    route("rebind.example/again", redirect(302, "/page"));
    EXPECT_TRUE(land(link("rebind.example", "/page")));
    EXPECT_EQ(lookups["rebind.example"], 1) << "the transfer did not resolve the name again";
    // Starts the count over, so the first hop of the next link gets the public answer. Without
    // this, that hop would be refused and the redirect would not be tested.
    lookups.clear();
    EXPECT_FALSE(land(link("rebind.example", "/again"))) << "the next hop's answer is loopback";
    // One request for /page and one for /again. A third would mean that the redirect had been
    // followed to the loopback address.
    EXPECT_EQ(requestsTo("rebind.example"), 2);
}

TEST_F(LinkPreviewTest, SizeCapsDeclaredLengthsAndContentTypes) {
    // The tags stand at the front of a 700,000-byte body, so they survive when the page is cut at
    // its cap of 524,288 bytes.
    std::string big = page("Long") + std::string(700'000 - page("Long").size(), ' ');
    route("news.example/long", html(big));
    route("news.example/declared", html(page("Huge") + std::string(2'100'000, ' ')));
    // The same oversized body as /declared, but without its length announced. The declared one is
    // refused, while this one is read up to the cap and still yields a card from its leading tags.
    Reply undeclared = html(page("Huge") + std::string(2'100'000, ' '));
    undeclared.undeclaredLength = true;
    route("news.example/undeclared", undeclared);
    // The content type has to match whatever its letter case and with a charset after it.
    route("news.example/upper", html(page("Upper"), "TEXT/HTML; charset=utf-8"));
    route("news.example/xhtml", html(page("X"), "application/xhtml+xml"));
    // 600,000 blanks push the tags past the 524,288-byte cut, so they are not there to be read.
    route("news.example/late", html(std::string(600'000, ' ') + page("Too late")));
    route("news.example/bigpic", html(page("Pic", link("cdn.example", "/big.png"))));
    // The filler is shortened by the signature and its text, so the body is exactly 5,242,881
    // bytes, one over the picture cap of 5 MiB. The /ok.png body below is exactly at the cap.
    route("cdn.example/big.png", Reply{200, kPng + std::string(5'242'881 - kPng.size(), 'x')});
    route("news.example/okpic", html(page("Pic", link("cdn.example", "/ok.png"))));
    route("cdn.example/ok.png", Reply{200, kPng + std::string(5'242'880 - kPng.size(), 'x')});
    route("news.example/textpic", html(page("Pic", "/text.txt")));
    route("news.example/text.txt", Reply{200, "not a picture"});
    struct Case {
        const char* path;
        bool card;
        bool image;
    };
    // A picture that is too large or is not a picture costs the card its image, but not the card
    // itself.
    for (const Case c : {Case{"/long", true, false}, Case{"/declared", false, false}, Case{"/undeclared", true, false},
                         Case{"/upper", true, false}, Case{"/xhtml", true, false}, Case{"/late", false, false},
                         Case{"/bigpic", true, false}, Case{"/okpic", true, true}, Case{"/textpic", true, false}}) {
        auto card = land(link("news.example", c.path));
        ASSERT_EQ(card.has_value(), c.card) << c.path;
        if (card) {
            EXPECT_EQ(!card->image.empty(), c.image) << c.path;
        }
    }
}

TEST_F(LinkPreviewTest, EachKindOfFetchHasItsCap) {
    // 65,536 bytes is the last size accepted for an oEmbed answer; one byte more refuses it whole,
    // where a page would be cut instead.
    route("news.example/json-ok", Reply{200, std::string(65'536, ' ')});
    route("news.example/json-over", Reply{200, std::string(65'537, ' ')});
    route("news.example/page-over", Reply{200, std::string(524'289, 'p')});
    route("news.example/missing", Reply{404, "gone"});
    // Calls the fetcher directly, without the queue and card files, so the kind can be chosen and
    // the raw bytes examined. Its resolver gives a public address for any name.
    LinkPreviewFetch fetcher{dir, [](const std::string&) -> Result<std::vector<std::string>, std::string> {
                                 return std::vector<std::string>{kPublic};
                             },
                             [](const std::string&) { return std::string("127.0.0.1"); },
                             std::make_shared<URLSession>("vorn.test.links")};
    EXPECT_TRUE(fetcher.fetch(link("news.example", "/json-ok"), LinkPreviewFetch::Kind::oEmbed));
    EXPECT_FALSE(fetcher.fetch(link("news.example", "/json-over"), LinkPreviewFetch::Kind::oEmbed));
    // The body is one byte over the page cap, so exactly the last byte is dropped. Fetched as a
    // picture, the same address returns all 524,289 bytes.
    auto cut = fetcher.fetch(link("news.example", "/page-over"), LinkPreviewFetch::Kind::page);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->bytes.size(), 524'288u);
    auto whole = fetcher.fetch(link("news.example", "/page-over"), LinkPreviewFetch::Kind::image);
    ASSERT_TRUE(whole) << "within a picture's cap";
    EXPECT_EQ(whole->bytes.size(), 524'289u);
    EXPECT_FALSE(fetcher.fetch(link("news.example", "/missing"), LinkPreviewFetch::Kind::page));
}

TEST_F(LinkPreviewTest, TheVideoServiceAnswerAndItsFallBackToThePage) {
    // The author's name becomes the description and the site name is filled in as YouTube. An
    // author that is not text is left empty and the card is kept, but an empty title, an array or
    // invalid JSON gives no card.
    struct Case {
        const char* answer;
        std::optional<URLCard::PageMeta> found;
    };
    const std::string author(310, 'a');
    for (const Case& c :
         {Case{R"({"title":"  A  talk\n","author_name":"Ann","thumbnail_url":"https://i.ytimg.com/t.jpg"})",
               URLCard::PageMeta{"A talk", "Ann", "YouTube", "https://i.ytimg.com/t.jpg"}},
          Case{R"({"title":"T","author_name":7})", URLCard::PageMeta{"T", "", "YouTube", ""}},
          Case{R"({"title":""})", std::nullopt}, Case{R"(["title"])", std::nullopt}, Case{"not json", std::nullopt}})
        EXPECT_EQ(URLCard::oEmbed(c.answer), c.found) << c.answer;
    // An author name of 310 characters is cut to 300.
    auto longAuthor = URLCard::oEmbed(R"({"title":"T","author_name":")" + author + "\"}");
    ASSERT_TRUE(longAuthor);
    EXPECT_EQ(longAuthor->description.size(), 300u);

    // The oEmbed request goes over https, which the loopback server does not speak: its failure falls
    // back to the page itself.
    route("www.youtube.com/watch?v=abc", html(page("From the page")));
    // The query is part of the route key, so the fallback has to request the page with its query
    // intact.
    auto card = land(link("www.youtube.com", "/watch?v=abc"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "From the page");
    EXPECT_EQ(card->host, "youtube.com");
}

TEST_F(LinkPreviewTest, CardFilesAreFreshForAWeekAndNoCardForAnHour) {
    route("news.example/a", html(page("A", "/a.png")));
    route("news.example/a.png", Reply{200, kPng});
    route("news.example/none", Reply{404, ""});
    const std::string a = link("news.example", "/a"), none = link("news.example", "/none");
    ASSERT_TRUE(land(a));
    EXPECT_FALSE(land(none));
    struct Case {
        std::string url;
        double age;
        bool fetched;
    };
    // The ages sit on both sides of the limits: 604,800 seconds is seven days and 3,600 is one
    // hour. Each row ages its file again, so a refetch in an earlier row does not disturb it.
    for (const Case& c : {Case{a, 604'800 - 60, false}, Case{a, 604'800 + 1, true}, Case{none, 3'600 - 60, false},
                          Case{none, 3'600 + 1, true}}) {
        age(preview->cardFile(c.url), c.age);
        preview = make();
        const int before = int(server.requests().size());
        // The returned card is ignored here. What counts is whether asking queued a fetch, which
        // is read before the loop runs again.
        preview->card(c.url);
        EXPECT_EQ(preview->pending() > 0, c.fetched) << c.url << " aged " << c.age;
        EXPECT_TRUE(test::eventually([&] { return preview->pending() == 0; }, 30, [&] { loop.runOnce(0.02); }));
        // Compared as more than before and not as an exact number, because refetching the card
        // takes two requests, page and picture, while the missing page takes one.
        EXPECT_EQ(int(server.requests().size()) > before, c.fetched);
    }
    // A card whose picture was deleted is fetched again.
    preview = make();
    // The refetch in the second row left a fresh card file, so this answer needs no request. Once
    // its picture is removed, the missing picture is the only reason to fetch again.
    auto card = preview->card(a);
    ASSERT_TRUE(card);
    std::filesystem::remove(card->image);
    preview = make();
    EXPECT_FALSE(preview->card(a));
    EXPECT_EQ(preview->pending(), 1u);
    EXPECT_TRUE(test::eventually([&] { return preview->pending() == 0; }, 30, [&] { loop.runOnce(0.02); }));
    // The picture returns under the same path, because its name is derived from the page's link.
    EXPECT_TRUE(std::filesystem::exists(card->image));
}

}  // namespace
}  // namespace vorn
