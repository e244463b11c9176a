// The usage meters' shared rules: the bar headline, the time until a window resets, compact amounts
// and how long ago, from the edge cases the meters must get right.
#include <gtest/gtest.h>

#include "VornCore/usage/AIUsage.h"
#include "VornCore/usage/VornTime.h"

namespace vorn {
namespace {

using AIUsage::Provider;
using AIUsage::Snapshot;
using AIUsage::Status;
using AIUsage::Window;

Status detected(Provider p, std::vector<Window> windows) { return Status{p, true, std::nullopt, std::move(windows), std::nullopt}; }

Window window(std::string name, double used, std::optional<double> limit, std::string unit,
              std::optional<double> baseline = std::nullopt) {
    Window w = Window::of(std::move(name), used, limit, std::move(unit));
    w.baseline = baseline;
    return w;
}

TEST(AIUsageHeadline, FirstRuleThatYieldsWins) {
    struct Case {
        const char* what;
        std::vector<Status> statuses;
        std::optional<std::string> headline;
    };
    const Status agyOff = Status::notDetected(Provider::agy, "off");
    const Case cases[] = {
        {"before the first collection", {}, std::nullopt},
        {"all disabled",
         {Status::notDetected(Provider::claude, "disabled in vorn.toml"), Status::notDetected(Provider::agy, "disabled in vorn.toml"),
          Status::notDetected(Provider::grok, "disabled in vorn.toml")},
         std::nullopt},
        {"live 5H share", {detected(Provider::claude, {window("5H", 42, 100, "%")})}, "AI 42%"},
        {"live 5H over its limit is capped", {detected(Provider::claude, {window("5H", 130, 100, "%")})}, "AI 100%"},
        {"local 5H against its baseline", {detected(Provider::claude, {window("5H", 30'000, std::nullopt, "tok", 20'000)})}, "AI 1.5x"},
        {"quiet against the baseline shows the amount",
         {detected(Provider::claude, {window("5H", 30'000, std::nullopt, "tok", 1'000'000)})},
         "AI 30K"},
        {"claude without 5H falls through to shares",
         {detected(Provider::claude, {window("WEEK", 10, 100, "%")}), detected(Provider::grok, {window("24H", 1, std::nullopt, "USD")})},
         "CLAUDE 10%"},
        {"equal shares: the earlier wins",
         {detected(Provider::claude, {window("WEEK", 50, 100, "%")}), detected(Provider::agy, {window("X", 5, 10, "cr")})},
         "CLAUDE 50%"},
        {"a strictly larger later share wins",
         {detected(Provider::claude, {window("WEEK", 50, 100, "%")}), detected(Provider::agy, {window("X", 6, 10, "cr")})},
         "AGY 60%"},
        {"first detected window: credits",
         {Status::notDetected(Provider::claude, "none"), detected(Provider::agy, {window("CREDITS", 1234, std::nullopt, "cr")})},
         "AGY 1234"},
        {"first detected window: a tiny cost",
         {Status::notDetected(Provider::claude, "none"), agyOff, detected(Provider::grok, {window("24H", 0.004, std::nullopt, "USD")})},
         "GROK <$0.01"},
    };
    for (const auto& c : cases) {
        Snapshot s;
        s.statuses = c.statuses;
        EXPECT_EQ(s.headline(), c.headline) << c.what;
    }
    Snapshot empty;
    EXPECT_EQ(empty.status(Provider::claude), nullptr);
}

TEST(AIUsageHeadline, ResetsInCompactAndAgo) {
    const std::pair<std::optional<double>, std::optional<std::string>> resets[] = {
        {std::nullopt, std::nullopt}, {30, "resets 1m"},      {7199, "resets 1h"},
        {90'000, "resets 2d"},        {-5, "resetting"},      {0, "resetting"},
        {3599, "resets 59m"},         {86'400, "resets 1d"},
    };
    for (const auto& [in, text] : resets) {
        Window w;
        if (in) w.resetsAt = 1000 + *in;
        EXPECT_EQ(w.resetsIn(1000), text) << (in ? *in : -1);
    }
    const std::tuple<double, const char*, const char*> amounts[] = {
        {999.6, "tok", "1000"}, {1000, "tok", "1K"}, {1'260'000, "tok", "1.3M"}, {0, "USD", "$0.00"},
        {12.345, "cr", "12"},   {0.004, "USD", "<$0.01"}, {1.25, "USD", "$1.25"}, {12.5, "cr", "13"},
    };
    for (const auto& [value, unit, text] : amounts) EXPECT_EQ(AIUsage::compact(value, unit), text) << value << unit;
    const std::pair<double, const char*> agos[] = {
        {89, "just now"}, {90, "1m ago"}, {3 * 86400 + 5 * 3600, "3d ago"}, {7200, "2h ago"}, {-30, "just now"}};
    for (const auto& [d, text] : agos) EXPECT_EQ(AIUsage::ago(d), text) << d;
}

TEST(AIUsageHeadline, ProvidersByRawValue) {
    EXPECT_EQ(AIUsage::fromRaw("agy"), Provider::agy);
    EXPECT_EQ(AIUsage::fromRaw("claude"), Provider::claude);
    EXPECT_EQ(AIUsage::fromRaw("Grok"), std::nullopt);
    EXPECT_EQ(AIUsage::label(Provider::grok), "GROK");
}

TEST(VornTime, BothFormsAndRefusals) {
    EXPECT_NEAR(VornTime::parse("2025-01-31T12:34:56.789Z").value_or(0), 1738326896.789, 1e-6);
    EXPECT_EQ(VornTime::parse("2025-01-31T12:34:56Z"), 1738326896);
    EXPECT_EQ(VornTime::parse("2025-01-31T13:34:56+01:00"), 1738326896);
    for (const char* bad : {"", "2025-01-31", "2025-01-31T12:34:56", "2025-13-31T12:34:56Z", "yesterday",
                            "2025-01-31T12:34:56Zjunk"})
        EXPECT_EQ(VornTime::parse(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vorn
