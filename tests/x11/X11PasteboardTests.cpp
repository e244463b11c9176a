// The shared pasteboards on a real X server: text copied here pastes in another program (xclip) in
// the form it asks for, large text goes in steps, the text selected in a text view is the PRIMARY
// selection, what another program copies comes in here on its own, and an owner that answers badly,
// not at all or a byte at a time leaves the pasteboard empty at the read's deadline with a line in
// the log, the loop answering at once all the while.
#include <poll.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "Platform/log/SystemLog.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextView.h"
#include "Platform/x11/X11Pasteboard.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

class X11Pasteboards : public X11DeskTest {
protected:
    void SetUp() override {
        X11DeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
        auto started = onLoop<bool>([&] {
            auto made = X11Pasteboard::start(server_->display(), loop_);
            if (!made) return false;
            board_ = std::move(*made);
            return true;
        });
        ASSERT_TRUE(started) << "the pasteboard did not connect";
    }
    void TearDown() override {
        onLoop<bool>([&] {
            board_.reset();
            Pasteboard::general().clearContents();
            Pasteboard::selection().clearContents();
            return true;
        });
        X11DeskTest::TearDown();
    }

    // What a read of another program's offer brings: the general pasteboard's text once it holds it.
    std::optional<std::string> textWhenIn(const std::function<std::optional<std::string>()>& read) {
        std::optional<std::string> text;
        within(20, [&] { return bool(text = onLoop<std::optional<std::string>>(read)); });
        return text;
    }
    template <class T>
    T onLoop(std::function<T()> work) {
        auto done = loop_.postAndWait(std::move(work), 60, 60);
        EXPECT_TRUE(done) << "the loop did not answer";
        return done ? *done : T{};
    }

    // What another program pastes: xclip's output for a target of a selection.
    std::string paste(const std::string& selection, const std::string& target) {
        const std::string out = folder_ / "pasted";
        std::filesystem::remove(out);
        auto* xclip = run({"sh", "-c", "exec xclip -o -selection " + selection + " -t '" + target + "' > " + out});
        EXPECT_TRUE(within(30, [&] { return !xclip->running(); })) << "xclip did not finish";
        std::ifstream in(out, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Another program copies `text` to a selection and holds it until the test ends.
    void copyElsewhere(const std::string& selection, const std::string& text) {
        const std::string file = folder_ / "copied";
        std::ofstream(file, std::ios::binary) << text;
        const xcb_window_t before = owner(selection);
        run({"xclip", "-i", "-quiet", "-selection", selection, file});
        ASSERT_TRUE(within(20, [&] { return owner(selection) != XCB_NONE && owner(selection) != before; }))
            << "xclip did not take " << selection;
    }
    xcb_window_t owner(const std::string& selection) {
        auto* r = xcb_get_selection_owner_reply(own_, xcb_get_selection_owner(own_, atom(selection == "primary" ? "PRIMARY" : "CLIPBOARD")), nullptr);
        xcb_window_t out = r ? r->owner : 0;
        std::free(r);
        return out;
    }

    std::unique_ptr<X11Pasteboard> board_;
    TempDir folder_{"vorn-x11-pb"};
};

TEST_F(X11Pasteboards, TextCopiedHerePastesInAnotherProgramInTheFormItAsksFor) {
    onLoop<bool>([] {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString("caf\xC3\xA9 \xE2\x9C\x93 copied");
        return true;
    });
    struct Case {
        std::string target, pasted;
    };
    for (const auto& c : std::vector<Case>{{"UTF8_STRING", "caf\xC3\xA9 \xE2\x9C\x93 copied"},
                                           {"text/plain;charset=utf-8", "caf\xC3\xA9 \xE2\x9C\x93 copied"},
                                           {"STRING", "caf\xE9 ? copied"}})
        EXPECT_EQ(paste("clipboard", c.target), c.pasted) << c.target;
    const std::string targets = paste("clipboard", "TARGETS");
    for (const char* t : {"TARGETS", "UTF8_STRING", "STRING"}) EXPECT_NE(targets.find(t), std::string::npos) << targets;

    // A newer copy replaces the older one; file lists go as a uri-list.
    onLoop<bool>([] {
        Pasteboard::general().clearContents();
        Pasteboard::general().setFileURLs({"/tmp/a b.txt", "/srv/report.pdf"});
        return true;
    });
    EXPECT_EQ(paste("clipboard", "text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///srv/report.pdf\r\n");
    EXPECT_EQ(paste("clipboard", "UTF8_STRING"), "") << "no text on the pasteboard now";

    // A picture goes as its PNG bytes, every one of them.
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 4096; ++i) png += char(i * 7);
    onLoop<bool>([&] {
        Pasteboard::general().clearContents();
        Pasteboard::general().setData(png, PasteboardType::png);
        return true;
    });
    EXPECT_TRUE(paste("clipboard", "image/png") == png) << "the picture's bytes differ";
}

TEST_F(X11Pasteboards, APictureCopiedByAnotherProgramIsReadWithItsBytes) {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 4096; ++i) png += char(i * 13);
    const std::string file = folder_ / "picture.png";
    std::ofstream(file, std::ios::binary) << png;
    const xcb_window_t before = owner("clipboard");
    run({"xclip", "-i", "-quiet", "-selection", "clipboard", "-t", "image/png", file});
    ASSERT_TRUE(within(20, [&] { return owner("clipboard") != XCB_NONE && owner("clipboard") != before; }));
    // It comes in without a read asking for it.
    std::pair<std::optional<std::string>, std::vector<std::string>> read;
    within(20, [&] {
        read = onLoop<std::pair<std::optional<std::string>, std::vector<std::string>>>([] {
            return std::pair{Pasteboard::general().data(PasteboardType::png), Pasteboard::general().types()};
        });
        return bool(read.first);
    });
    ASSERT_TRUE(read.first) << "no picture; types: " << ::testing::PrintToString(read.second);
    EXPECT_TRUE(*read.first == png) << "the picture's bytes differ";
    EXPECT_FALSE(onLoop<std::optional<std::string>>([] { return Pasteboard::general().string(); })) << "no text was offered";
}

TEST_F(X11Pasteboards, LargeTextGoesBothWaysInSteps) {
    std::string large;
    for (int i = 0; large.size() < 3u << 20; ++i) large += "line " + std::to_string(i) + " \xE2\x9C\x93\n";
    onLoop<bool>([&] {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString(large);
        return true;
    });
    const std::string pasted = paste("clipboard", "UTF8_STRING");
    EXPECT_EQ(pasted.size(), large.size());
    EXPECT_TRUE(pasted == large) << "the pasted text differs";

    std::string other = large + "from another program";
    copyElsewhere("clipboard", other);
    auto read = textWhenIn([] { return Pasteboard::general().string(); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), other.size());
    EXPECT_TRUE(*read == other) << "the read text differs";
}

TEST_F(X11Pasteboards, WhatAnotherProgramCopiesIsANewChangeReadHere) {
    int before = onLoop<int>([] {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString("ours");
        return Pasteboard::general().changeCount();
    });
    copyElsewhere("clipboard", "theirs \xC3\xBC");
    // The change is heard without reading, as the clipboard's watchers poll the change count, and
    // what the other program offers comes in as a change of its own.
    EXPECT_TRUE(within(20, [&] { return onLoop<int>([] { return Pasteboard::general().changeCount(); }) > before; }));
    auto read = textWhenIn([] { return Pasteboard::general().string(); });
    EXPECT_EQ(read.value_or("(none)"), "theirs \xC3\xBC");
    // Reading again asks nobody: the same text.
    EXPECT_EQ(onLoop<std::optional<std::string>>([] { return Pasteboard::general().string(); }).value_or(""), "theirs \xC3\xBC");
}

TEST_F(X11Pasteboards, TextSelectedInATextViewIsThePrimarySelection) {
    onLoop<bool>([] {
        auto view = std::make_shared<TextView>(CGRect(0, 0, 200, 40));
        view->setString("alpha beta gamma");
        view->setSelectedRange({6, 4});
        return true;
    });
    EXPECT_EQ(paste("primary", "UTF8_STRING"), "beta");
    // The clipboard is not touched by a selection.
    EXPECT_EQ(owner("clipboard"), XCB_NONE);

    copyElsewhere("primary", "selected elsewhere");
    EXPECT_EQ(textWhenIn([] { return Pasteboard::selection().string(); }).value_or(""), "selected elsewhere");
}

std::mutex problemsMutex;
std::vector<std::string> problems;
void noteProblem(const std::string& line) {
    std::lock_guard lock(problemsMutex);
    problems.push_back(line);
}

// An owner served by the test's own connection, badly: the read ends at its one deadline (steps of
// a large answer included) with the pasteboard empty and a line in the log, the loop answering at once
// while the owner holds out, and the owner is not asked again until it takes the selection anew.
TEST_F(X11Pasteboards, AnOwnerThatAnswersBadlyOrNotAtAllLeavesItEmptyAtTheDeadline) {
    constexpr double kDeadline = 1.0;
    onLoop<bool>([&] {
        board_->setReadTimeout(kDeadline);
        return true;
    });
    SystemLog::setProblemWriter(&noteProblem);
    xcb_window_t window = xcb_generate_id(own_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(own_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), uriList = atom("text/uri-list"),
                     incr = atom("INCR"), utf8 = atom("UTF8_STRING");
    enum class Owner { silent, refuses, brokenUriList, stopsHalfway, trickles };
    struct Case {
        const char* name;
        Owner owner;
        const char* logged;  // in the problem logged
    };
    for (const auto& c : std::vector<Case>{{"silent", Owner::silent, "no answer for TARGETS within 1 s"},
                                           {"refuses", Owner::refuses, "the owner gives no UTF8_STRING"},
                                           {"broken uri-list", Owner::brokenUriList, "the CLIPBOARD selection: "},
                                           {"stops half way", Owner::stopsHalfway, "and no more within 1 s"},
                                           {"trickles", Owner::trickles, "and no more within 1 s"}}) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(problemsMutex);
            problems.clear();
        }
        const auto started = std::chrono::steady_clock::now();
        xcb_set_selection_owner(own_, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(own_);
        ASSERT_TRUE(within(10, [&] { return owner("clipboard") == window; }));
        // Serves the requests until the read has ended, timing the loop's answers meanwhile.
        int requests = 0;
        double slowest = 0;
        std::optional<std::pair<xcb_window_t, xcb_atom_t>> trickling;
        auto nextStep = std::chrono::steady_clock::time_point::max();
        bool ended = false;
        const auto deadline = started + std::chrono::duration<double>(kDeadline * timeScale() + 10);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd p{xcb_get_file_descriptor(own_), POLLIN, 0};
            ::poll(&p, 1, 20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(own_)) {
                const uint8_t kind = e->response_type & 0x7f;
                if (kind == XCB_PROPERTY_NOTIFY && trickling) {
                    auto* d = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    if (d->state == XCB_PROPERTY_DELETE && d->window == trickling->first && d->atom == trickling->second)
                        nextStep = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                }
                if (kind == XCB_SELECTION_REQUEST) {
                    ++requests;
                    auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                    xcb_atom_t property = r->property;
                    if (c.owner == Owner::silent) property = 0xFFFFFFFF;  // no answer at all
                    else if (c.owner == Owner::refuses) property = XCB_NONE;
                    else if (r->target == targets) {
                        xcb_atom_t offered[] = {targets, c.owner == Owner::brokenUriList ? uriList : utf8};
                        xcb_change_property(own_, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
                    } else if (c.owner == Owner::brokenUriList) {
                        xcb_change_property(own_, XCB_PROP_MODE_REPLACE, r->requestor, property, uriList, 8, 14, "not a uri\r\n\0\0\0");
                    } else {
                        uint32_t size = 1 << 20;  // promises a megabyte in steps
                        xcb_change_window_attributes(own_, r->requestor, XCB_CW_EVENT_MASK, &events);
                        xcb_change_property(own_, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32, 1, &size);
                        if (c.owner == Owner::trickles) trickling = std::pair{r->requestor, property};
                    }
                    if (property != 0xFFFFFFFF) {
                        xcb_selection_notify_event_t n{};
                        n.response_type = XCB_SELECTION_NOTIFY;
                        n.time = r->time;
                        n.requestor = r->requestor;
                        n.selection = r->selection;
                        n.target = r->target;
                        n.property = property;
                        char buffer[32] = {};
                        std::memcpy(buffer, &n, sizeof n);
                        xcb_send_event(own_, 0, r->requestor, 0, buffer);
                    }
                }
                std::free(e);
            }
            if (trickling && std::chrono::steady_clock::now() >= nextStep) {
                // One byte a step, the steps never ending.
                nextStep = std::chrono::steady_clock::time_point::max();
                xcb_change_property(own_, XCB_PROP_MODE_REPLACE, trickling->first, trickling->second, utf8, 8, 1, "x");
            }
            xcb_flush(own_);
            const auto asked = std::chrono::steady_clock::now();
            ended = onLoop<bool>([&] { return !board_->reading(); }) && requests > 0;
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(ended) << "the read never ended";
        EXPECT_LT(seconds, kDeadline * timeScale() + 3) << "the read outlived its deadline";
        EXPECT_LT(slowest, 0.2 * timeScale()) << "the loop was held up";
        auto [text, files] = onLoop<std::pair<std::optional<std::string>, size_t>>(
            [] { return std::pair{Pasteboard::general().string(), Pasteboard::general().fileURLPaths().size()}; });
        EXPECT_FALSE(text) << *text;
        EXPECT_EQ(files, 0u);
        {
            std::lock_guard lock(problemsMutex);
            EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                    [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }))
                << ::testing::PrintToString(problems);
        }
        // Read again, the pasteboard asks the owner nothing more.
        const int asked = requests;
        EXPECT_FALSE(onLoop<std::optional<std::string>>([] { return Pasteboard::general().string(); }));
        xcb_flush(own_);
        EXPECT_FALSE(within(0.3, [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(own_)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) ++requests;
                std::free(e);
            }
            return requests > asked;
        })) << "the owner was asked again";
        // The pasteboard still works: this program's own copy after it.
        EXPECT_EQ(onLoop<std::optional<std::string>>([] {
                      Pasteboard::general().clearContents();
                      Pasteboard::general().setString("mine again");
                      return Pasteboard::general().string();
                  }).value_or(""),
                  "mine again");
    }
    SystemLog::setProblemWriter(nullptr);
    xcb_destroy_window(own_, window);
    xcb_flush(own_);
}

}  // namespace
}  // namespace vorn::test
