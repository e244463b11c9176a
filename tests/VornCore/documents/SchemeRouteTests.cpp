#include <gtest/gtest.h>

#include "VornCore/documents/SchemeRoute.h"

namespace vorn {
namespace {

// Links of a made-up disk: /res/Viewer/out → /etc, /p/img → /p/pictures, /p/esc → /secret.
std::string resolve(const std::string& path) {
    // The first matching link is replaced and the search ends, so links are not followed in
    // chains. Comparing with a "/" added keeps a path such as /p/imgs from matching /p/img;
    // /p/img/a.png becomes /p/pictures/a.png.
    const std::pair<std::string, std::string> links[] = {
        {"/res/Viewer/out", "/etc"}, {"/p/img", "/p/pictures"}, {"/p/esc", "/secret"}};
    for (const auto& [link, target] : links)
        if (path == link || path.starts_with(link + "/")) return target + path.substr(link.size());
    return path;
}

TEST(SchemeRoute, RequestsAnswerAsTheViewerPageNeeds) {
    struct Case {
        std::string url;
        std::optional<std::string> folder;
        int status;
        std::string file;
        bool policy;
        std::string refused;
    };
    // Leaving the root gives 403 under app and 404 under doc, with the decoded path kept in
    // refused. Decoding comes before the check, so %2E%2E is caught as "..", and it happens once,
    // so %2520 ends as %20. out/passwd looks inside until its link resolves to /etc. The policy
    // goes with the app's index.html, not with a document's. A URL without a host is 400; an
    // unknown host, or doc without a folder, is 404 with nothing in refused.
    const Case cases[] = {
        {"vorn://app/index.html", std::nullopt, 200, "/res/Viewer/index.html", true, ""},
        {"vorn://app/font/Antonio.ttf", std::nullopt, 200, "/res/Fonts/Antonio[wght].ttf", false, ""},
        {"vorn://app/js/../index.html", std::nullopt, 200, "/res/Viewer/index.html", true, ""},
        {"vorn://app/../secret", std::nullopt, 403, "", false, "../secret"},
        {"vorn://app/%2E%2E/secret", std::nullopt, 403, "", false, "../secret"},
        {"vorn://app/out/passwd", std::nullopt, 403, "", false, "out/passwd"},
        {"vorn://app/page.HTML", std::nullopt, 200, "/res/Viewer/page.HTML", false, ""},
        {"vorn://doc/img/a.png", "/p", 200, "/p/pictures/a.png", false, ""},
        {"vorn://doc/a%20b.png", "/p", 200, "/p/a b.png", false, ""},
        {"vorn://doc/a%2520b.png", "/p", 200, "/p/a%20b.png", false, ""},
        {"vorn://doc/../x.png", "/p", 404, "", false, "../x.png"},
        {"vorn://doc/esc/key", "/p", 404, "", false, "esc/key"},
        {"vorn://doc/x.png", std::nullopt, 404, "", false, ""},
        {"vorn://doc/index.html", "/p", 200, "/p/index.html", false, ""},
        {"vorn://other/x", "/p", 404, "", false, ""},
        {"vorn:x", "/p", 400, "", false, ""},
        {"vorn:///x", "/p", 400, "", false, ""},
    };
    for (const auto& c : cases) {
        auto r = SchemeRoute::route(c.url, "/res", c.folder, resolve);
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_EQ(r.file, c.file) << c.url;
        EXPECT_EQ(r.withPolicy, c.policy) << c.url;
        EXPECT_EQ(r.refusedPath, c.refused) << c.url;
    }
}

TEST(SchemeRoute, HeadersAndThePolicyText) {
    // The text is compared character for character and its length as well, so any change to a
    // directive has to be repeated here.
    const std::string policy =
        "default-src 'none'; script-src vorn://app; style-src vorn://app 'unsafe-inline'; img-src vorn://doc data:; "
        "font-src vorn://app; media-src vorn://doc; base-uri 'none'; form-action 'none'";
    EXPECT_EQ(SchemeRoute::securityPolicy, policy);
    EXPECT_EQ(policy.size(), 185u);
    auto page = SchemeRoute::route("vorn://app/index.html", "/res", std::nullopt, resolve);
    using H = std::vector<std::pair<std::string, std::string>>;
    // Headers are a vector of pairs, so their order is part of the expectation. The policy header
    // comes last, and only for a route that has withPolicy set.
    EXPECT_EQ(SchemeRoute::headers(page, 12), (H{{"Content-Type", "text/html; charset=utf-8"},
                                                  {"Content-Length", "12"},
                                                  {"Cache-Control", "no-store"},
                                                  {"Content-Security-Policy", policy}}));
    SchemeRoute::Route missing;
    missing.status = 404;
    EXPECT_EQ(SchemeRoute::headers(missing, 0),
              (H{{"Content-Type", "text/plain"}, {"Content-Length", "0"}, {"Cache-Control", "no-store"}}));
    // An empty path means the root itself, which counts as inside.
    EXPECT_TRUE(SchemeRoute::confine("", "/p", resolve));
    EXPECT_FALSE(SchemeRoute::confine("../pp/x", "/p", resolve)) << "a sibling sharing the prefix is outside";
}

}  // namespace
}  // namespace vorn
