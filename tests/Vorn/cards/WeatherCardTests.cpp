// The weather card's setup: the ZIP code validated before it is saved.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

TEST_F(CardsDesk, WeatherSetupValidatesTheZip) {
    std::vector<std::string> saved;
    cards->onZipSaved = [&](const std::string& zip) { saved.push_back(zip); };
    cards->weatherCard.toggle(bar);
    EXPECT_EQ(cards->showing(), "wx");
    ASSERT_TRUE(cards->weatherCard.zipField);
    // Its pills show their words whole: the title fits the width left beside the pill's tail.
    for (const char* id : {"wx.save", "wx.cancel"}) {
        auto* pill = dynamic_cast<Button*>(cards->panel()->contentView()->viewWithIdentifier(id));
        ASSERT_TRUE(pill) << id;
        EXPECT_LE(pill->attributedTitle->size().width, pill->frame().width() + pill->titleTailIndent) << id;
    }
    EXPECT_TRUE(cards->panel()->isKeyWindow());
    cards->weatherCard.zipField->setStringValue("9410");
    cards->weatherCard.saveZip();
    EXPECT_EQ(cards->showing(), "wx");
    EXPECT_EQ(cards->weatherCard.zipField->layer()->borderWidth, 2);
    cards->weatherCard.zipField->setStringValue(" 94107 ");
    cards->weatherCard.saveZip();
    EXPECT_EQ(saved, (std::vector<std::string>{"94107"}));
    EXPECT_EQ(cards->showing(), "");
    Weather::Snapshot s{72.5, 0, "SF", "\u00b0F", {}};
    for (int i = 0; i < 7; ++i) s.days.push_back({"MON", 1, 70, 60, 10});
    cards->weather = [&] { return std::optional<Weather::Snapshot>(s); };
    cards->weatherCard.toggle(bar);
    EXPECT_EQ(cards->panel()->frame().height(), 216);
}

}  // namespace
}  // namespace vorn::test
