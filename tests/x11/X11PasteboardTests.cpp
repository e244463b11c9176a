// The shared pasteboards on a real X server: text copied here pastes in another program (xclip) in
// the form it asks for, large text goes in steps, the text selected in a text view is the PRIMARY
// selection, what another program copies is read here, and an owner that answers badly or not at
// all gives an empty read in bounded time, never a hang.
#include <poll.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/X11Pasteboard.h"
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
    xcb_atom_t atom(const std::string& name) {
        auto* a = xcb_intern_atom_reply(own_, xcb_intern_atom(own_, 0, uint16_t(name.size()), name.c_str()), nullptr);
        xcb_atom_t out = a ? a->atom : 0;
        std::free(a);
        return out;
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
    auto read = onLoop<std::pair<std::optional<std::string>, std::vector<std::string>>>([] {
        return std::pair{Pasteboard::general().data(PasteboardType::png), Pasteboard::general().types()};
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
    auto read = onLoop<std::optional<std::string>>([] { return Pasteboard::general().string(); });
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
    // The change is heard without reading, as the clipboard's watchers poll the change count.
    EXPECT_TRUE(within(20, [&] { return onLoop<int>([] { return Pasteboard::general().changeCount(); }) > before; }));
    auto read = onLoop<std::optional<std::string>>([] { return Pasteboard::general().string(); });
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
    EXPECT_EQ(onLoop<std::optional<std::string>>([] { return Pasteboard::selection().string(); }).value_or(""),
              "selected elsewhere");
}

// An owner served by the test's own connection, badly.
TEST_F(X11Pasteboards, AnOwnerThatAnswersBadlyOrNotAtAllGivesAnEmptyReadInTime) {
    onLoop<bool>([&] {
        board_->setReplyTimeout(0.5);
        return true;
    });
    xcb_window_t window = xcb_generate_id(own_);
    xcb_create_window(own_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), uriList = atom("text/uri-list"),
                     incr = atom("INCR"), utf8 = atom("UTF8_STRING");
    enum class Owner { silent, refuses, brokenUriList, stopsHalfway };
    struct Case {
        const char* name;
        Owner owner;
    };
    for (const auto& c : std::vector<Case>{{"silent", Owner::silent},
                                           {"refuses", Owner::refuses},
                                           {"broken uri-list", Owner::brokenUriList},
                                           {"stops half way", Owner::stopsHalfway}}) {
        SCOPED_TRACE(c.name);
        xcb_set_selection_owner(own_, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(own_);
        // The new owner is heard before the read, as it would be after a real copy.
        ASSERT_TRUE(within(10, [&] { return owner("clipboard") == window; }));
        auto started = std::chrono::steady_clock::now();
        auto read = std::async(std::launch::async, [&] {
            return onLoop<std::pair<std::optional<std::string>, size_t>>(
                [] { return std::pair{Pasteboard::general().string(), Pasteboard::general().fileURLPaths().size()}; });
        });
        // Serves the requests until the read is done.
        while (read.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            pollfd p{xcb_get_file_descriptor(own_), POLLIN, 0};
            ::poll(&p, 1, 20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(own_)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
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
                        uint32_t size = 1 << 20;  // promises a megabyte in steps, then sends none
                        xcb_change_property(own_, XCB_PROP_MODE_REPLACE, r->requestor, property, incr, 32, 1, &size);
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
                    xcb_flush(own_);
                }
                std::free(e);
            }
        }
        auto [text, files] = read.get();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_FALSE(text) << *text;
        EXPECT_EQ(files, 0u);
        // Two waits at most (the targets, then one target), each bounded.
        EXPECT_LT(seconds, 2 * 0.5 * timeScale() + 5) << "the read was held up";
        // The pasteboard still works: this program's own copy after it.
        EXPECT_EQ(onLoop<std::optional<std::string>>([] {
                      Pasteboard::general().clearContents();
                      Pasteboard::general().setString("mine again");
                      return Pasteboard::general().string();
                  }).value_or(""),
                  "mine again");
    }
    xcb_destroy_window(own_, window);
    xcb_flush(own_);
}

}  // namespace
}  // namespace vorn::test
