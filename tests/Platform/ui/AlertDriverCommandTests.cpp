// The driver's "alert": the alert waiting for its answer listed, typed into and answered through the
// desk driver, as a person at the desk would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/AlertDriverCommand.h"
#include "Platform/ui/StackView.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;
using AlertDriverTest = UiTest;

// The alert runs from one posted job and the driver's requests from a second, because runModal
// returns only once the alert is answered, while the loop goes on running later jobs inside it.
TEST_F(AlertDriverTest, ListsTypesIntoAndAnswersTheWaitingAlert) {
    auto desk = std::make_shared<Desk>(loop());
    DeskDriver driver(desk, loop(), "/tmp");
    AlertDriverCommand::install(driver);
    // Requests and replies pass through the driver as JSON text, so the checks see what a client
    // of the driver would read back.
    auto ask = [&](const json& request) { return json::parse(driver.handle(request.dump())); };
    // Listing with no alert up succeeds with a null alert, whereas a press then is an error.
    EXPECT_EQ(ask({{"cmd", "alert"}}), json({{"ok", true}, {"alert", nullptr}})) << "no alert waits";
    EXPECT_EQ(ask({{"cmd", "alert"}, {"press", "Save"}})["error"], "no alert is shown");

    Alert alert;
    alert.messageText = "Add web panel";
    alert.informativeText = "A chromeless site tile.";
    auto stack = std::make_shared<StackView>(CGRect(0, 0, 260, 58), StackOrientation::vertical);
    auto name = std::make_shared<TextField>(CGRect(0, 0, 260, 25));
    name->placeholderString = "NAME (e.g. GMAIL)";
    auto address = std::make_shared<TextField>(CGRect(0, 0, 260, 25));
    address->placeholderString = "https://\u2026";
    // The order of adding sets the field numbers the requests use: name is field 0 and address is
    // field 1.
    stack->addArrangedSubview(name);
    stack->addArrangedSubview(address);
    stack->addArrangedSubview(Button::checkbox("Autoplay"));
    alert.accessoryView = stack;
    alert.addButton("Add & Open");
    alert.addButton("Cancel");
    ModalResponse response = 0;
    // This job stays inside runModal until the last request below presses a button. Only then is
    // response set and the application told to end, which lets run return.
    loop().post([&] {
        response = alert.runModal();
        app().terminate();
    });
    std::vector<json> answers;
    // Posted second, so it finds the alert already up. Posted first, it would run before there was
    // an alert to list.
    loop().post([&] {
        answers.push_back(ask({{"cmd", "alert"}}));
        struct Refusal {
            json request;
            const char* error;
        };
        // With two fields the valid numbers are 0 and 1, so 2 is the first one out of range. A
        // refused request must leave the alert waiting, as the requests after these still need it.
        const Refusal refusals[] = {
            {{{"cmd", "alert"}, {"field", 2}, {"type", "x"}}, "the alert has no field 2"},
            {{{"cmd", "alert"}, {"field", "name"}, {"type", "x"}}, "field must be a field number"},
            {{{"cmd", "alert"}, {"type", 7}}, "type must be a text"},
            {{{"cmd", "alert"}, {"press", "OK"}}, "the alert has no button or check box \"OK\""},
            {{{"cmd", "alert"}, {"press", true}}, "press must be a button title"},
        };
        for (const auto& r : refusals) {
            json answer = ask(r.request);
            EXPECT_EQ(answer["ok"], false) << r.request;
            EXPECT_EQ(answer["error"], r.error) << r.request;
        }
        // Without a field number the text lands in the first field, as the check on fields[0]
        // shows.
        answers.push_back(ask({{"cmd", "alert"}, {"type", "gmail"}}));
        answers.push_back(ask({{"cmd", "alert"}, {"press", "Autoplay"}}));
        // One request can both type and press. The typing has to come first, since the press ends
        // the alert, and the address checked at the end shows that it did.
        answers.push_back(ask({{"cmd", "alert"}, {"field", 1}, {"type", "mail.google.com"}, {"press", "Add & Open"}}));
    });
    app().run(loop());

    // Four replies are kept: the listing, the typing, the check box and the final press. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(answers.size(), 4u);
    // This reply was taken before anything was typed, so both texts are empty and the check box is
    // off.
    EXPECT_EQ(answers[0], json({{"ok", true},
                                {"alert",
                                 {{"message", "Add web panel"},
                                  {"informative", "A chromeless site tile."},
                                  {"fields", {{{"placeholder", "NAME (e.g. GMAIL)"}, {"text", ""}}, {{"placeholder", "https://\u2026"}, {"text", ""}}}},
                                  {"checkboxes", {{{"title", "Autoplay"}, {"on", false}}}},
                                  {"buttons", {"Add & Open", "Cancel"}}}}}));
    EXPECT_EQ(answers[1]["alert"]["fields"][0]["text"], "gmail");
    EXPECT_EQ(answers[2]["alert"]["checkboxes"][0]["on"], true);
    EXPECT_EQ(answers[3]["pressed"], "Add & Open");
    // "Add & Open" was added first, so pressing it gives the first button's response.
    EXPECT_EQ(response, ModalResponseValue::alertFirstButtonReturn);
    EXPECT_EQ(name->stringValue(), "gmail");
    EXPECT_EQ(address->stringValue(), "mail.google.com");
    EXPECT_EQ(ask({{"cmd", "alert"}})["alert"], nullptr) << "an answered alert is gone";
}

}  // namespace
}  // namespace vorn::test
