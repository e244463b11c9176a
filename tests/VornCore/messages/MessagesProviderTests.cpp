// Decoding the messages provider's answers: envelope failures, the list rule, the field rules and the
// stable sorts. Each verb's answer is a fixture file under tests/fixtures/messages/.
#include "VornCore/messages/MessagesProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

using namespace vorn::MessagesProvider;

namespace {

// Reads the bytes unchanged, without line end conversion. A file that can't be opened gives an
// empty string, which the decoders report as not being JSON, so a wrong path shows up as a failed
// expectation in the calling test.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/messages/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the order of the list, so one comparison checks both which threads survived and how they
// were sorted.
std::vector<std::string> ids(const std::vector<Thread>& threads) {
    std::vector<std::string> out;
    for (const auto& t : threads) out.push_back(t.id);
    return out;
}

// Returns a reference into the given vector, which must outlive it. An unknown id records a
// failure but lets the test run on.
const Thread& byID(const std::vector<Thread>& threads, const std::string& id) {
    for (const auto& t : threads)
        if (t.id == id) return t;
    // Static, because a reference to an ordinary local would dangle once the function returns.
    static Thread none;
    ADD_FAILURE() << "no thread " << id;
    return none;
}

}  // namespace

TEST(MessagesProvider, EnvelopeFailuresCarryTheirTexts) {
    struct Case {
        std::string output;
        DecodeError error;
        std::string text;
    };
    // The checks run in order: the whole text must be one JSON object, then the version must fit,
    // then the list must be there. A version given as a string or a fraction is treated like none
    // and shows as "v?". A list of the wrong type counts as missing, not as empty.
    const Case cases[] = {
        {"[1, 2]", DecodeError::notJSON(), "provider output is not a JSON object"},
        {"not json", DecodeError::notJSON(), "provider output is not a JSON object"},
        {"", DecodeError::notJSON(), "provider output is not a JSON object"},
        {"{\"v\": 1} {\"v\": 1}", DecodeError::notJSON(), "provider output is not a JSON object"},
        {"{}", DecodeError::wrongVersion(std::nullopt), "provider speaks v?, Vorn needs v1"},
        {"{\"v\": \"1\", \"threads\": []}", DecodeError::wrongVersion(std::nullopt), "provider speaks v?, Vorn needs v1"},
        {"{\"v\": 1.5, \"threads\": []}", DecodeError::wrongVersion(std::nullopt), "provider speaks v?, Vorn needs v1"},
        {"{\"v\": 2, \"threads\": []}", DecodeError::wrongVersion(2), "provider speaks v2, Vorn needs v1"},
        {"{\"v\": 1}", DecodeError::missing("threads"), "provider output is missing threads"},
        {"{\"v\": 1, \"threads\": {}}", DecodeError::missing("threads"), "provider output is missing threads"},
        // One element that is not an object fails the whole list.
        {"{\"v\": 1, \"threads\": [{\"id\": \"a\", \"last_ts\": 1}, \"b\"]}", DecodeError::missing("threads"),
         "provider output is missing threads"},
    };
    for (const auto& c : cases) {
        auto got = threads(c.output);
        // Stops the test for a result that holds a value, since the following lines read its
        // error.
        ASSERT_FALSE(got) << c.output;
        EXPECT_EQ(got.error(), c.error) << c.output;
        EXPECT_EQ(got.error().description(), c.text) << c.output;
        EXPECT_EQ(health(c.output), std::nullopt);
    }
    // Each decoder names the key it needs itself. A value of the wrong type is reported like an
    // absent one: a numeric status, or an object or array as send_id.
    EXPECT_EQ(page("{\"v\": 1}").error(), DecodeError::missing("messages"));
    EXPECT_EQ(searchHits("{\"v\": 1}").error(), DecodeError::missing("results"));
    EXPECT_EQ(sendStatus("{\"v\": 1, \"status\": 3}").error(), DecodeError::missing("status"));
    for (const char* bad : {"{\"v\": 1}", "{\"v\": 1, \"send_id\": {}}", "{\"v\": 1, \"send_id\": []}"})
        EXPECT_EQ(sendID(bad).error(), DecodeError::missing("send_id")) << bad;
}

TEST(MessagesProvider, ExitCodes) {
    EXPECT_EQ(exitFromRaw(0), Exit::ok);
    EXPECT_EQ(exitFromRaw(5), Exit::notReady);
    // 1 lies between the known codes 0 and 5 but has no meaning of its own, so a range check would
    // not be enough. Unknown codes give an absent value instead of being mapped to a near one.
    for (int raw : {1, 6, -1, 127}) EXPECT_EQ(exitFromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(meaning(Exit::refused), "refused by the provider's policy");
}

TEST(MessagesProvider, ThreadsAnswer) {
    auto got = threads(fixture("threads.json"));
    // The error text is printed only on failure, and stopping here keeps the dereferences below
    // from touching an empty result.
    ASSERT_TRUE(got) << got.error().description();
    // Newest first; equal times keep the provider's order; elements without id or number dropped.
    EXPECT_EQ(ids(*got), (std::vector<std::string>{"t-a", "t-b", "t-c", "t-d", "t-e", "t-f", "t-old"}));
    const Thread& a = byID(*got, "t-a");
    EXPECT_EQ(a.name, "+15550001");  // empty name: the handle
    EXPECT_TRUE(a.lastFromMe);
    EXPECT_TRUE(a.canReply);
    EXPECT_EQ(a.avatarPath, std::nullopt);  // relative
    // The colour keeps the letter case it came with; it is checked, not normalised.
    EXPECT_EQ(a.avatarColor, "#A1b2C3");
    EXPECT_EQ(a.avatarID, "av/ok_1.png");
    EXPECT_EQ(a.source, "sms");
    EXPECT_EQ(a.maxText, std::nullopt);
    EXPECT_EQ(a.capabilities, (std::set<std::string>{"upload", "seen"}));
    // A single bad element empties the whole member list, so a group is never shown with part of
    // its members.
    EXPECT_TRUE(a.members.empty());  // one element not a string
    const Thread& b = byID(*got, "t-b");
    EXPECT_EQ(b.name, "t-b");  // neither name nor handle
    EXPECT_EQ(b.avatarPath, "/tmp/pic.png");
    EXPECT_EQ(b.avatarColor, std::nullopt);
    EXPECT_EQ(b.avatarID, std::nullopt);
    EXPECT_EQ(b.source, std::nullopt);
    EXPECT_EQ(b.maxText, 160);
    EXPECT_TRUE(b.isGroup && b.isSelf);
    EXPECT_EQ(b.members, (std::vector<std::string>{"Ann Lee", "Bob Roe"}));
    EXPECT_EQ(b.lastStatus, "READ");
    EXPECT_EQ(b.hubSeenTS, 450.5);
    EXPECT_EQ(b.lastPreview, "hi");
    const Thread& c = byID(*got, "t-c");
    EXPECT_EQ(c.avatarColor, std::nullopt);  // five digits
    EXPECT_EQ(c.avatarID, std::nullopt);     // ".."
    EXPECT_EQ(c.source, std::nullopt);       // 25 characters
    EXPECT_EQ(c.maxText, std::nullopt);
    EXPECT_EQ(byID(*got, "t-d").avatarID, std::nullopt);  // a letter outside ASCII
    // A source may contain letters beyond ASCII, unlike an avatar id, which the same thread loses
    // for such a letter. Its length limit is 24 characters, with 24 itself still accepted further
    // down and 25 refused above.
    EXPECT_EQ(byID(*got, "t-d").source, "Ünï-cödé_2");
    // An empty source is kept as an empty string and not turned into an absent one.
    EXPECT_EQ(byID(*got, "t-e").source, "");
    EXPECT_EQ(byID(*got, "t-f").avatarID, std::nullopt);  // a blank
    EXPECT_EQ(byID(*got, "t-f").source, "abcdefghijklmnopqrstuvwx");  // 24
    EXPECT_TRUE(byID(*got, "t-f").capabilities.empty());

    // Health comes from the same answer as the threads. The defaults point in opposite directions:
    // without "healthy" the provider as a whole counts as up, but a single source counts as down.
    // An answer without "status" gives no health value at all, which callers must tell apart from
    // an unhealthy one.
    auto h = health(fixture("threads.json"));
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->healthy);  // no "healthy": healthy
    EXPECT_EQ(h->reason, "fine");
    EXPECT_EQ(h->maxText, 480);
    ASSERT_EQ(h->sources.size(), 3u);
    EXPECT_EQ(h->sources[0], (Health::Source{"sms", true, std::nullopt}));
    EXPECT_EQ(h->sources[1], (Health::Source{"rcs", false, std::nullopt}));  // no "healthy": down
    EXPECT_EQ(h->sources[2], (Health::Source{"chat", false, "signed out"}));
    EXPECT_EQ(health("{\"v\": 1, \"threads\": [], \"status\": {\"healthy\": false}}")->healthy, false);
    EXPECT_EQ(health("{\"v\": 1, \"threads\": []}"), std::nullopt);
}

TEST(MessagesProvider, MessagesAnswer) {
    auto got = page(fixture("messages.json"));
    ASSERT_TRUE(got) << got.error().description();
    EXPECT_EQ(got->cursor, "c-9");
    std::vector<std::string> order;
    // The ids are gathered first because the checks below address messages by position and depend
    // on this order.
    for (const auto& m : got->messages) order.push_back(m.id);
    // Oldest first; equal times keep the provider's order.
    EXPECT_EQ(order, (std::vector<std::string>{"m1", "m2a", "m2b", "m3", "m4", "m5"}));
    const Message& m1 = got->messages[0];
    EXPECT_EQ(m1.dir, Message::Direction::outbound);
    EXPECT_EQ(m1.sender, std::nullopt);  // outbound: ignored
    EXPECT_EQ(m1.mediaCount, 7);
    EXPECT_EQ(m1.status, "delivered");
    EXPECT_EQ(got->messages[1].sender, std::nullopt);  // empty name
    EXPECT_EQ(got->messages[1].replyTo, std::nullopt);  // no id
    EXPECT_EQ(got->messages[1].text, "");

    const Message& m2b = got->messages[2];
    ASSERT_EQ(m2b.media.size(), 5u);
    // The count is the larger of the provider's number and the items decoded, so it never falls
    // below what the message actually holds.
    EXPECT_EQ(m2b.mediaCount, 5);  // larger than "media_count" 1
    const Media& image = m2b.media[0];
    EXPECT_EQ(image.kind, Media::Kind::image);
    EXPECT_EQ(image.w, 640);
    // Negative sizes pass through the decoder unchanged. MediaRules::display answers them with its
    // smallest block.
    EXPECT_EQ(image.h, -2);
    // Converting a floating-point number beyond the integer range is undefined in C++, so the
    // limit has to be applied before the conversion.
    EXPECT_EQ(image.bytes, std::numeric_limits<std::int64_t>::max());  // clamped
    EXPECT_EQ(image.durationS, 1.5);
    EXPECT_EQ(image.name, "a.png");
    EXPECT_EQ(m2b.media[1].id, "/tmp/file.bin");  // id from the path
    EXPECT_EQ(m2b.media[1].kind, Media::Kind::file);
    EXPECT_EQ(m2b.media[2].state.state, Media::State::Case::pending);  // no id needed
    EXPECT_EQ(m2b.media[3].state.state, Media::State::Case::expired);  // expired before error
    // A failed item needs no fetchable id; its empty error text is still an error.
    EXPECT_EQ(m2b.media[4].state, (Media::State{Media::State::Case::failed, ""}));
    EXPECT_EQ(m2b.media[4].id, "bad id");

    const Message& m3 = got->messages[3];
    // Stops the test before the optional sender is dereferenced; the reply below is guarded the
    // same way.
    ASSERT_TRUE(m3.sender);
    EXPECT_EQ(m3.sender->avatarColor, "#00ff00");
    EXPECT_EQ(m3.sender->avatarPath, std::nullopt);
    EXPECT_EQ(m3.sender->avatarID, "x.png");
    ASSERT_TRUE(m3.replyTo);
    EXPECT_EQ(*m3.replyTo, (ReplyRef{"m1", "line one line two", true}));

    const Message& m4 = got->messages[4];
    // Five entries looked at, the blank label dropped; the ftp link dropped but the button kept.
    ASSERT_EQ(m4.buttons.size(), 4u);
    EXPECT_EQ(m4.buttons[0], (Button{"One", "https://example.com"}));
    EXPECT_EQ(m4.buttons[1], (Button{"Three", std::nullopt}));
    // The scheme is accepted in any letter case, and the address keeps its original spelling.
    EXPECT_EQ(m4.buttons[2], (Button{"Four", "MAILTO:a@b.c"}));
    EXPECT_EQ(m4.buttons[3].label, "0123456789012345678901234567890123456789");
    ASSERT_EQ(m4.reactions.size(), 4u);
    EXPECT_EQ(m4.reactions[0], (Reaction{"👍", 1, false, {}}));
    EXPECT_EQ(m4.reactions[1], (Reaction{"❤️", 1, true, {"Ann"}}));
    // The thumb with a skin tone is a reaction of its own and is not added to the plain thumb in
    // the first entry. Two emoji in a row, as in the next entry, also pass as one reaction.
    EXPECT_EQ(m4.reactions[2], (Reaction{"👍🏽", 2, false, {}}));
    EXPECT_EQ(m4.reactions[3], (Reaction{"😂😂", 1, false, {}}));

    const Message& m5 = got->messages[5];  // mistyped lists are empty
    EXPECT_TRUE(m5.media.empty());
    EXPECT_TRUE(m5.reactions.empty());
    EXPECT_TRUE(m5.buttons.empty());
}

TEST(MessagesProvider, MediaAcceptance) {
    struct Case {
        const char* element;
        bool kept;
        Media::State::Case state;
    };
    // A ready item needs a usable id or an absolute path, and ".." within an id makes it unusable.
    // Pending, expired and failed items are kept without either, since there is nothing to fetch
    // yet or any more. A relative path still drops a failed item. When several states are given,
    // expired comes before failed.
    const Case cases[] = {
        {R"({"id": "a/b.png"})", true, Media::State::Case::ready},
        {R"({"id": "a/../b"})", false, Media::State::Case::ready},
        {R"({})", false, Media::State::Case::ready},
        {R"({"pending": true})", true, Media::State::Case::pending},
        {R"({"expired": true, "error": "x"})", true, Media::State::Case::expired},
        {R"({"error": ""})", true, Media::State::Case::failed},
        {R"({"error": "x", "path": "rel/x"})", false, Media::State::Case::failed},
        {R"({"path": "/abs/x"})", true, Media::State::Case::ready},
    };
    for (const auto& c : cases) {
        // With the last argument false the parser reports bad input as a discarded value instead
        // of throwing, and the next line checks for that.
        auto json = nlohmann::json::parse(c.element, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << c.element;
        auto got = media(json);
        EXPECT_EQ(got.has_value(), c.kept) << c.element;
        // The state column has meaning only for items that are kept; for dropped ones it is a
        // filler.
        if (got) {
            EXPECT_EQ(got->state.state, c.state) << c.element;
        }
    }
    // The parser refuses numbers beyond the double range, but a value built in code can carry one:
    // it drops its element instead of reaching an undefined conversion.
    nlohmann::json infinite = {{"id", "a"}, {"w", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(media(infinite), std::nullopt);
    // 1e999 is too large for a double, so the JSON parser refuses the text as a whole. The answer
    // therefore fails as not being JSON instead of losing just one media item.
    EXPECT_EQ(page("{\"v\": 1, \"messages\": [{\"id\": \"a\", \"dir\": \"in\", \"ts\": 1, \"media\": [{\"id\": \"b\", \"w\": 1e999}]}]}"),
              vorn::unexpected(DecodeError::notJSON()));
}

TEST(MessagesProvider, SearchSendAndStatusAnswers) {
    auto hits = searchHits(fixture("search.json"));
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ((*hits)[0], (SearchHit{"t1", "m1", 5, true, "a b"}));
    EXPECT_EQ((*hits)[1], (SearchHit{"t1", "m2", 3, false, ""}));
    // A send id comes out as text whether the provider sent a number or a string, so later calls
    // can pass it on in one form.
    EXPECT_EQ(sendID(fixture("send_integer.json")), "42");
    EXPECT_EQ(sendID(fixture("send_fraction.json")), "42");
    EXPECT_EQ(sendID(fixture("send_string.json")), "s-7");
    EXPECT_EQ(sendID(fixture("send_huge.json")), "9223372036854775807");
    // Fractions are cut toward zero: -42.9 gives -42, where rounding down would give -43.
    EXPECT_EQ(sendID("{\"v\": 1, \"send_id\": -42.9}"), "-42");
    auto status = sendStatus(fixture("status.json"));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (SendStatus{"failed: too long", "limit"}));
}

TEST(MessagesProvider, EventLines) {
    std::vector<std::string> lines;
    std::istringstream in(fixture("events.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Checked with a stopping assertion because the lines are addressed by index below.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(typing(lines[0]), (Typing{"t1", true}));
    EXPECT_EQ(typing(lines[1]), (Typing{"t1", false}));
    EXPECT_EQ(typing(lines[2]), std::nullopt);  // "v" as a string
    EXPECT_EQ(event(lines[2]), std::nullopt);
    // An event without a thread id is still an event, with an empty string in its place. The
    // notification reader likewise returns an empty string here, which differs from the absent
    // value that stands for no notification.
    EXPECT_EQ(event(lines[3]), (Event{"message_status", ""}));
    EXPECT_EQ(notification(lines[3]), "");
    EXPECT_EQ(event(lines[4]), std::nullopt);  // v 2
    EXPECT_EQ(event(lines[5]), std::nullopt);  // no event name
    EXPECT_EQ(event(lines[6]), std::nullopt);
    EXPECT_EQ(event(lines[7]), (Event{"new_message", "t4"}));
    // The typing reader answers only to typing events: this valid line is an event and a
    // notification, but gives no typing value.
    EXPECT_EQ(typing(lines[7]), std::nullopt);
    EXPECT_EQ(notification(lines[7]), "t4");
}

TEST(MessagesProvider, ValueRules) {
    using nlohmann::json;
    // This hexColour returns the checked text itself, while the one in ConversationRows splits it
    // into three components. The leading "#" and exactly six hex digits are required, and a value
    // that is not a string gives nothing.
    EXPECT_EQ(hexColour(json("#aBcDeF")), "#aBcDeF");
    EXPECT_EQ(hexColour(json("aBcDeF")), std::nullopt);
    EXPECT_EQ(hexColour(json("#aBcDeG")), std::nullopt);
    EXPECT_EQ(hexColour(json(7)), std::nullopt);
    // 128 characters is the longest id accepted; one more refuses the id instead of cutting it,
    // since a shortened id would name something else.
    EXPECT_EQ(bytesID(json(std::string(128, 'a'))), std::string(128, 'a'));
    EXPECT_EQ(bytesID(json(std::string(129, 'a'))), std::nullopt);
    EXPECT_EQ(bytesID(json("")), std::nullopt);
    EXPECT_EQ(bytesID(json("a/b-c_d.e")), "a/b-c_d.e");
    EXPECT_TRUE(isEmoji("👍"));
    EXPECT_TRUE(isEmoji("\u2764\uFE0F"));  // Emoji above U+00FF
    EXPECT_FALSE(isEmoji("©"));             // Emoji but at or below U+00FF
    EXPECT_FALSE(isEmoji("a7"));
}
