#pragma once
// Reads of what other programs hold in X selections, without waiting for them: a read asks the owner
// for one target after another and returns to the loop; the owner's answers (SelectionNotify, and the
// PropertyNotify of each step of an INCR answer) carry it on. Each read has one deadline for all of it,
// steps included: an owner that never answers, or trickles a large answer, ends the read at the
// deadline with the targets that came whole and a word on what did not. One read per selection at a
// time; a newer read of a selection ends the older one. Main thread only.
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class RunLoop;
namespace x11 {
class X11Connection;
}

class X11SelectionReads {
public:
    struct Outcome {
        std::vector<std::pair<std::string, std::string>> items;  // target and bytes, in the order asked
        std::vector<std::string> problems;  // why targets asked for are missing
        // The targets the owner listed, when the read asked for them first (none: it listed none).
        std::optional<std::vector<std::string>> offered;
        bool timedOut = false;
        bool ended = false;  // a newer read or an ending by the caller cut it short
    };
    using Done = std::function<void(Outcome)>;
    // Given the targets the owner offers (none when it would not say), those to read.
    using Choose = std::function<std::vector<std::string>(const std::optional<std::vector<std::string>>& offered)>;

    // `requestor`: a window of `x`'s that selects PropertyChange; the reads' properties are put on it.
    X11SelectionReads(x11::X11Connection& x, xcb_window_t requestor, RunLoop& loop);
    // The reads under way end without a word to their callers.
    ~X11SelectionReads();

    // Reads `targets` of `selection`, asked at `time`, or, with `choose`, first the owner's TARGETS and
    // then what `choose` picks of them; `done` hears the outcome once, within `seconds`.
    void read(xcb_atom_t selection, uint32_t time, std::vector<std::string> targets, Choose choose, double seconds,
              Done done);
    // Ends the read of `selection` under way, if any: its caller hears what came, `ended` set.
    void end(xcb_atom_t selection);
    bool reading(xcb_atom_t selection) const { return reads_.count(selection) > 0; }
    bool reading() const { return !reads_.empty(); }
    // An event of the connection; true when it carried a read on.
    bool handle(const xcb_generic_event_t* event);
    // What a read takes in at most, all targets together.
    void setMaxBytes(size_t bytes) { maxBytes_ = bytes; }

private:
    struct Read {
        uint64_t id = 0;
        xcb_atom_t selection = 0;
        xcb_atom_t property = 0;
        uint32_t time = 0;
        std::vector<std::string> targets;
        size_t next = 0;  // the target asked for now
        Choose choose;    // until the owner's targets came
        bool stepping = false;  // the current target comes in INCR steps
        std::string bytes;      // of the current target, so far
        size_t taken = 0;       // by the targets done
        uint64_t timer = 0;
        Done done;
        Outcome outcome;
    };

    void ask(Read& read);
    void advance(Read& read);
    void gotNotify(Read& read, xcb_atom_t property);
    void gotStep(Read& read);
    void targetDone(Read& read, std::string bytes);
    void finish(xcb_atom_t selection);
    std::optional<std::string> take(Read& read, bool* incremental);
    std::string current(const Read& read) const;

    x11::X11Connection& x_;
    xcb_window_t requestor_;
    RunLoop& loop_;
    std::map<xcb_atom_t, Read> reads_;
    uint64_t nextId_ = 1;
    unsigned nextProperty_ = 0;
    size_t maxBytes_ = 64u << 20;
};

}  // namespace vorn
