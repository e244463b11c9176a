/*
 * Checks how an alert gets its answer, along two paths. Without a running loop, runModal takes the
 * next answer queued in AlertResponder, then the installed responder, then the default button, and
 * returns at once. Under Application's run, the alert instead waits while later jobs of the loop
 * go on, so those tests post the job that shows it first and the job that answers it after. The
 * queue, the shown list, the waiting alert and the shared application are static state that
 * outlives a single alert, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Alert.h"
#include "Platform/ui/StackView.h"
#include "Platform/ui/Event.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using AlertTest = UiTest;

// Each run uses up one queued answer, oldest first: the title "Wait" picks the second button, the
// function returns the second button's response, and the third run finds the queue empty.
TEST_F(AlertTest, QueuedAnswersChooseButtonsInOrderAndTheRestTakeTheDefault) {
    AlertResponder::queueButton("Wait");
    AlertResponder::queue([](Alert&) { return ModalResponseValue::alertSecondButtonReturn; });
    auto run = [] {
        Alert alert;
        alert.messageText = "Vorn needs Accessibility";
        alert.addButton("Open Settings");
        alert.addButton("Wait");
        return alert.runModal();
    };
    EXPECT_EQ(run(), ModalResponseValue::alertSecondButtonReturn);
    EXPECT_EQ(run(), ModalResponseValue::alertSecondButtonReturn);
    EXPECT_EQ(run(), ModalResponseValue::alertFirstButtonReturn);  // nothing queued: the default button
    // The list keeps one entry for each alert run, in order, with the title chosen and the titles
    // offered, so entry 2 is the run that fell back to the default.
    auto shown = AlertResponder::shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].chosen, "Wait");
    EXPECT_EQ(shown[2].chosen, "Open Settings");
    EXPECT_EQ(shown[2].buttons, (std::vector<std::string>{"Open Settings", "Wait"}));
    EXPECT_EQ(AlertResponder::pending(), 0u);
}

TEST_F(AlertTest, AnswerTypesIntoTheFocusedAccessoryFieldWithTheKeyboard) {
    Alert alert;
    alert.messageText = "Save tile profile";
    alert.informativeText = "The current arrangement — every display and workspace — saved under this name.";
    auto field = std::make_shared<TextField>(CGRect(0, 0, 220, 24));
    field->placeholderString = "BRIDGE";
    alert.accessoryView = field;
    // Set before runModal so that the field has the focus when the alert opens. It is a raw
    // pointer, and field keeps the view alive.
    alert.window().initialFirstResponder = field.get();
    alert.addButton("Save");
    alert.addButton("Cancel");
    // The queued function is called from within runModal while the alert's window is up, which is
    // why it can send real key events.
    AlertResponder::queue([&](Alert& a) {
        // The field has the keyboard focus while the alert runs: keys go straight into it.
        EXPECT_TRUE(a.window().isKeyWindow());
        // The leading space must arrive as text like the letters do; the field is expected to hold
        // " work", untrimmed.
        for (const char* c : {" ", "w", "o", "r", "k"}) Application::shared().sendEvent(Event::key(0, c));
        // Return adds nothing to the field's text.
        Application::shared().sendEvent(Event::key(KeyCode::returnKey, "\r"));
        return ModalResponseValue::alertFirstButtonReturn;
    });
    EXPECT_EQ(alert.runModal(), ModalResponseValue::alertFirstButtonReturn);
    EXPECT_EQ(field->stringValue(), " work");
    EXPECT_FALSE(alert.window().isVisible());
}

TEST_F(AlertTest, PrepareFillsAStackOfTwoFieldsAndCheckBoxes) {
    Alert alert;
    alert.messageText = "Add web panel";
    auto stack = std::make_shared<StackView>(CGRect(0, 0, 260, 58), StackOrientation::vertical);
    stack->addArrangedSubview(std::make_shared<TextField>(CGRect(0, 0, 260, 25)));
    stack->addArrangedSubview(std::make_shared<TextField>(CGRect(0, 0, 260, 25)));
    stack->addArrangedSubview(Button::checkbox("Autoplay"));
    alert.accessoryView = stack;
    alert.addButton("Add & Open");
    alert.addButton("Cancel");
    // The second argument runs before the button is chosen, so it can fill in the accessory view
    // first. Text fields and check boxes are found inside the stack, in the order they were added.
    AlertResponder::queueButton("Add & Open", [](Alert& a) {
        auto fields = a.textFields();
        // A failed assertion leaves only this lambda, so the test itself carries on; it does keep
        // the indexing below within range.
        ASSERT_EQ(fields.size(), 2u);
        fields[0]->setStringValue("gmail");
        fields[1]->setStringValue("mail.google.com");
        a.checkBoxes().at(0)->performClick();
    });
    EXPECT_EQ(alert.runModal(), ModalResponseValue::alertFirstButtonReturn);
    EXPECT_EQ(alert.textFields()[1]->stringValue(), "mail.google.com");
    EXPECT_EQ(alert.checkBoxes()[0]->state, ControlState::on);
}

// A queued answer goes before the installed responder. Alert a would get the first button from the
// responder, but the queued title matches none of its buttons, so it aborts. Alert b finds the
// queue empty and gets the second button from the responder.
TEST_F(AlertTest, InstalledResponderAnswersWhatIsNotQueuedAndUnknownTitlesAbort) {
    AlertResponder::setResponder([](Alert& a) { return a.messageText == "b" ? ModalResponseValue::alertSecondButtonReturn : ModalResponseValue::alertFirstButtonReturn; });
    AlertResponder::queueButton("No such button");
    Alert a;
    a.messageText = "a";
    EXPECT_EQ(a.runModal(), ModalResponseValue::abort);
    EXPECT_EQ(a.buttons().size(), 1u);  // an alert without buttons gets "OK"
    EXPECT_EQ(a.buttons()[0]->title, "OK");
    Alert b;
    b.messageText = "b";
    b.addButton("Open Settings");
    b.addButton("Later");
    EXPECT_EQ(b.runModal(), ModalResponseValue::alertSecondButtonReturn);
}

// In the running application nothing answers for the user: the alert waits, the main loop runs on
// (the jobs posted after the one that showed it run while it waits), and the user's press, key or the
// application's end answers it.
TEST_F(AlertTest, InTheRunningApplicationAnAlertWaitsForTheUsersAnswer) {
    // One way of ending a waiting alert: answer runs while runModal is still waiting, and response
    // is what runModal must then return.
    struct Case {
        const char* what;
        std::function<void(Alert&)> answer;
        ModalResponse response;
    };
    const Case cases[] = {
        {"Save pressed", [](Alert& a) { EXPECT_TRUE(a.press("Save")); }, ModalResponseValue::alertFirstButtonReturn},
        {"Cancel pressed", [](Alert& a) { EXPECT_TRUE(a.press("Cancel")); }, ModalResponseValue::alertSecondButtonReturn},
        {"Return typed", [](Alert&) { Application::shared().sendEvent(Event::key(KeyCode::returnKey, "\r")); },
         ModalResponseValue::alertFirstButtonReturn},
        {"Escape typed", [](Alert&) { Application::shared().sendEvent(Event::key(KeyCode::escape, "\x1b")); },
         ModalResponseValue::alertSecondButtonReturn},
        {"the application quit", [](Alert&) { Application::shared().terminate(); }, ModalResponseValue::abort},
    };
    for (const auto& c : cases) {
        // Each case ends by terminating its application, so the next starts with a new one. It
        // gets the window server before the alert and its window are made.
        Application::resetShared();
        Application::shared().setWindowServer(server);
        Alert alert;
        alert.messageText = "Save tile profile";
        auto field = std::make_shared<TextField>(CGRect(0, 0, 220, 24));
        alert.accessoryView = field;
        alert.addButton("Save");
        alert.addButton("Cancel");
        alert.window().initialFirstResponder = field.get();
        std::vector<std::string> seen;
        ModalResponse response = 0;
        // The job is still inside runModal when the next one runs, so "answered" can only be
        // recorded after that job has ended the alert.
        loop().post([&] {
            response = alert.runModal();
            seen.push_back("answered");
            Application::shared().terminate();
        });
        loop().post([&] {
            seen.push_back(Alert::waiting() == &alert ? "waiting" : "not waiting");
            // An unknown title returns false and leaves the alert waiting, so the case's own
            // answer still has something to end.
            EXPECT_FALSE(alert.press("Delete")) << "no such button";
            c.answer(alert);
        });
        Application::shared().run(loop());
        EXPECT_EQ(seen, (std::vector<std::string>{"waiting", "answered"})) << c.what;
        EXPECT_EQ(response, c.response) << c.what;
        EXPECT_EQ(Alert::waiting(), nullptr) << c.what;
        EXPECT_FALSE(alert.window().isVisible()) << c.what;
        loop().drain();  // a termination left posted belongs to this case's application
    }
}

// Three jobs run in order: the first shows the alert and stays in runModal, the second flips the
// check box from on to off, and the third finds the alert still waiting and presses the button
// that ends it.
TEST_F(AlertTest, APressOnACheckBoxFlipsItAndLeavesTheAlertWaiting) {
    Alert alert;
    alert.messageText = "AI agents on this Mac";
    auto allow = Button::checkbox("Let AI agents on this Mac use Vorn");
    allow->state = ControlState::on;
    alert.accessoryView = allow;
    alert.addButton("Continue");
    ModalResponse response = 0;
    loop().post([&] {
        response = alert.runModal();
        Application::shared().terminate();
    });
    loop().post([&] { EXPECT_TRUE(alert.press("Let AI agents on this Mac use Vorn")); });
    loop().post([&] {
        EXPECT_EQ(Alert::waiting(), &alert) << "a check box does not answer";
        EXPECT_TRUE(alert.press("Continue"));
    });
    app().run(loop());
    EXPECT_EQ(response, ModalResponseValue::alertFirstButtonReturn);
    EXPECT_EQ(allow->state, ControlState::off);
}

TEST_F(AlertTest, TheKeyWindowComesBackAfterTheAlert) {
    Window w(CGRect(0, 0, 100, 100), WindowStyle::titled);
    w.makeKeyAndOrderFront();
    Alert alert;
    alert.messageText = "m";
    // Nothing is queued and the loop is not running, so the default button answers at once. The
    // alert's window has come and gone when w is checked.
    alert.runModal();
    EXPECT_TRUE(w.isKeyWindow());
}

TEST_F(AlertTest, OpensOnTheKeyWindowsScreenElseThePrimary) {
    NSScreen side;
    side.displayID = 2;
    side.frame = CGRect(1920, 0, 1280, 800);
    side.visibleFrame = side.frame;
    auto screens = server->screens();
    // setScreens takes the whole list, so the new screen is added to the current ones to keep the
    // primary.
    screens.push_back(side);
    server->setScreens(screens);
    auto centreX = [](Alert& alert) { return alert.window().frame().midX(); };
    {
        // The inner scope ends this alert before a key window exists, so the two placements stay
        // separate.
        Alert alert;
        EXPECT_DOUBLE_EQ(centreX(alert), 960) << "no key window: the primary screen";
    }
    // The window spans x 2000 to 2300, inside the side screen's 1920 to 3200. That screen's centre
    // is 1920 + 1280 / 2 = 2560, where the alert made after w becomes key must be centred.
    Window w(CGRect(2000, 100, 300, 200), WindowStyle::titled);
    w.makeKeyAndOrderFront();
    Alert alert;
    EXPECT_DOUBLE_EQ(centreX(alert), 2560) << "the key window's screen";
}

}  // namespace
}  // namespace vorn::test
