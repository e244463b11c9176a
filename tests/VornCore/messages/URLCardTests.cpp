// Link cards: first links, page metadata, character references, oEmbed requests, image types and the
// public-address test.
#include "VornCore/messages/URLCard.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn::URLCard;

TEST(URLCard, FirstLink) {
    struct Case {
        std::string text;
        std::optional<std::string> link;
    };
    const Case cases[] = {
        {"see (https://example.com/a).", "https://example.com/a"},
        {"wow https://example.com/b!?", "https://example.com/b"},
        {"HTTPS://EXAMPLE.com/x and http://second.org", "HTTPS://EXAMPLE.com/x"},
        {"http://a.b", std::nullopt},         // 10 characters
        {"http://a.bc", "http://a.bc"},       // 11
        {"http://" + std::string(1994, 'a'), std::nullopt},  // 2001
        {"http://" + std::string(1993, 'a'), "http://" + std::string(1993, 'a')},
        {"no link here", std::nullopt},
        {"<https://example.com/q>\"", "https://example.com/q"},
    };
    // The message shows only 40 characters, so the two long cases stay readable.
    for (const auto& c : cases) EXPECT_EQ(firstURL(c.text), c.link) << c.text.substr(0, 40);
}

TEST(URLCard, PageMetadata) {
    struct Case {
        std::string html;
        PageMeta meta;
    };
    // The first og:title wins, and an empty one still counts, so the title tag is not used in its
    // place. An unquoted content value is not read, which lets the title tag through. Whitespace
    // runs shrink to one space and the ends are trimmed. The image path stays relative as written.
    const Case cases[] = {
        {R"(<meta property="og:title" content="First"><meta property="og:title" content="Second">)", {"First", "", "", ""}},
        {R"(<META PROPERTY="OG:TITLE" CONTENT="Caps"><title>T</title>)", {"Caps", "", "", ""}},
        {R"(<meta name="og:title" content=Bare><title>Tag</title>)", {"Tag", "", "", ""}},
        {R"(<meta property="og:title" content=""><title>Tag</title>)", {"", "", "", ""}},
        {"<title>\n  Two \n\n   words  </title>", {"Two words", "", "", ""}},
        {R"(<meta name='description' content='it&#39;s &amp;lt; x'><meta property="og:site_name" content=" The  Site ">)",
         {"", "it's < x", "The Site", ""}},
        {R"(<meta property="og:image" content=" /img.png	"><meta name="twitter:image" content="/other.png">)",
         {"", "", "", "/img.png"}},
        {R"(<meta property="twitter:title" content="Tw"><meta property="og:description" content="D">)", {"Tw", "D", "", ""}},
        {"<metadata name=\"og:title\" content=\"No\"><title a=b>Yes</title>", {"Yes", "", "", ""}},
        {"<title>open only", {"", "", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.html), c.meta) << c.html;
    // Titles are cut at 200 characters.
    std::string longTitle(300, 'x');
    EXPECT_EQ(parse("<title>" + longTitle + "</title>").title, std::string(200, 'x'));
}

TEST(URLCard, AdversarialPagesStayLinear) {
    // Unclosed title and meta tags in bulk: one pass each, same answers as on an ordinary page.
    std::string titles, metas;
    while (titles.size() < 524288) titles += "<title ";
    while (metas.size() < 524288) metas += "<meta name=x ";
    // Nothing in either text closes a tag, so no field is filled and the result equals a default
    // PageMeta.
    EXPECT_EQ(parse(titles), PageMeta{});
    EXPECT_EQ(parse(metas), PageMeta{});
    // Each "<title " is 7 characters, so 7000 keeps 1000 whole tags. The first one takes all that
    // follows as attributes up to the first ">", and its text then runs to the closing tag, giving
    // "<title>x".
    EXPECT_EQ(parse(titles.substr(0, 7000) + "><title>x</title>").title, "<title>x");
    // Past the first 524,288 characters nothing is read.
    EXPECT_EQ(parse(titles + "><title>x</title>").title, "");
}

TEST(URLCard, CharacterReferences) {
    struct Case {
        const char* in;
        const char* out;
    };
    // &amp; is replaced before &lt;, so "&amp;lt;" becomes "&lt;" and then "<", while "&amp;amp;"
    // is reduced once only. References to surrogates, to values above 10FFFF or too large to hold
    // stay as written, as do those with a capital X or stray letters. A failed start does not
    // swallow the reference after it.
    const Case cases[] = {
        {"&amp;amp;", "&amp;"}, {"&amp;lt;", "<"}, {"&#x1F600;", "😀"}, {"&#xD800;", "&#xD800;"},
        {"&#99999999999;", "&#99999999999;"}, {"&#X41;", "&#X41;"}, {"&#65;&#x42;c", "ABc"}, {"&#1a;", "&#1a;"},
        {"&nbsp;&quot;&apos;&gt;", " \"'>"}, {"&#x110000;", "&#x110000;"}, {"&#&#65;", "&#A"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescape(c.in), c.out) << c.in;
}

TEST(URLCard, MatchesAndOEmbed) {
    // Matching ignores case and returns the hits in text order.
    EXPECT_EQ(matches("a+", "xAAx a"), (std::vector<std::string>{"AA", "a"}));
    // A pattern that does not compile gives an empty list instead of an error.
    EXPECT_TRUE(matches("(unclosed", "x").empty());
    // The link travels as a query value, so even its dots and underscore are percent-encoded.
    EXPECT_EQ(youtubeOEmbed("https://www.youtube.com/watch?v=ab_c"),
              "https://www.youtube.com/oembed?format=json&url=https%3A%2F%2Fwww%2Eyoutube%2Ecom%2Fwatch%3Fv%3Dab%5Fc");
    EXPECT_TRUE(youtubeOEmbed("https://youtu.be/x"));
    EXPECT_TRUE(youtubeOEmbed("https://MUSIC.youtube.com/x"));
    // Subdomains are not accepted in general, only particular hosts.
    EXPECT_FALSE(youtubeOEmbed("https://gaming.youtube.com/x"));
    // The host merely ends in the right letters, so a plain suffix comparison would let it
    // through.
    EXPECT_FALSE(youtubeOEmbed("https://notyoutube.com/x"));
    EXPECT_FALSE(youtubeOEmbed("not a link"));
    // The accented letter is left as it is, unlike the punctuation around it.
    EXPECT_EQ(youtubeOEmbed("https://youtu.be/é"), "https://www.youtube.com/oembed?format=json&url=https%3A%2F%2Fyoutu%2Ebe%2Fé");
}

TEST(URLCard, ImageTypes) {
    EXPECT_EQ(imageExt(std::string("\x89PNG\r\n\x1a\nxxxx", 12)), "png");
    // Four bytes are enough for this type; the twelve needed for webp are not a general minimum.
    EXPECT_EQ(imageExt("\xFF\xD8\xFF\xE0"), "jpg");
    // The third byte must be FF as well.
    EXPECT_EQ(imageExt("\xFF\xD8\x00"), std::nullopt);
    EXPECT_EQ(imageExt("GIF89a..."), "gif");
    // The four bytes between the two marks are a length and may hold anything.
    EXPECT_EQ(imageExt("RIFF1234WEBP"), "webp");
    EXPECT_EQ(imageExt("RIFF1234WEB"), std::nullopt);  // eleven bytes
    EXPECT_EQ(imageExt(""), std::nullopt);
}

TEST(URLCard, PublicAddresses) {
    struct Case {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"10.0.0.1", false}, {"172.31.255.255", false}, {"100.127.0.1", false}, {"198.19.1.1", false},
        {"224.0.0.1", false}, {"172.32.0.1", true}, {"100.128.0.1", true}, {"198.20.0.1", true}, {"1.2.3.4", true},
        {"1.2.3", false}, {"192.0.2.7", false}, {"192.0.3.7", true}, {"0.1.2.3", false}, {"1..2.3.4", true},
        {"1.2.3.256", false}, {"::ffff:127.0.0.1", false}, {"::ffff:1.2.3.4", true}, {"fe80::1%en0", false},
        {"%en0%fe80::1", false}, {"2001:db8::1", false}, {"2a00::1", true}, {"::", false}, {"::1", false},
        {"fec0::1", false}, {"64:ff9b::1.2.3.4", false}, {"fd00::1", false}, {"ff02::1", false}, {"nonsense:", false},
        // 6to4 carries an IPv4 address, judged by the IPv4 table; Teredo is never public.
        {"2002:7f00:1::", false}, {"2002:0a00:1::", false}, {"2002:0102:0304::", true}, {"2001::1", false},
        {"2001:0:4136:e378::1", false}, {"2001:4860::1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPublic(c.address), c.isPublic) << c.address;
}

TEST(URLCard, CardJSON) {
    // The quotes in the title must survive escaping, and the empty description must come back as
    // empty rather than missing.
    Card card{"https://a.io/x", "a.io", "Title \"q\"", "", "Site", "/tmp/i.png"};
    EXPECT_EQ(cardFromJSON(json(card)), card);
    // Every field is required: without image there is no card.
    EXPECT_EQ(cardFromJSON(R"({"url":"u","host":"h","title":"t","description":"d","site":"s"})"), std::nullopt);
    EXPECT_EQ(cardFromJSON(R"({"url":"u","host":"h","title":"t","description":"d","site":"s","image":1})"), std::nullopt);
    // An empty image counts as present, and an unknown key is ignored.
    EXPECT_EQ(cardFromJSON(R"({"url":"u","host":"h","title":"t","description":"d","site":"s","image":"","x":1})")->url, "u");
}
