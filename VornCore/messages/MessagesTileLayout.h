#pragma once
// Where the Messages tile's views go on a card W × H (y grows downwards): the list on the left, the
// conversation on the right above the reply field and its strips. Pure arithmetic.
namespace vorn {

struct MessagesTileLayout {
    struct Frame {
        double x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Frame&) const = default;
    };
    struct Input {
        double width = 0, height = 0;
        double replyWanted = 0;  // the reply field's wanted height
        bool switcher = false, search = false, staged = false, quoting = false, typing = false;
    };
    Frame header, info, switcher, search, list, reply, emoji, staged, replyBar, typing, counter, thread, empty,
        privacy, lightbox;
    double listWidth = 0;
    double replyHeight = 0;

    static MessagesTileLayout compute(const Input& in);
};

}  // namespace vorn
