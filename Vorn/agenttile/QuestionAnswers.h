#pragma once
// Answering the current tab's question: a pinned prompt's pill, an answer op on a lane, or digit and
// arrow keys typed into a terminal agent, with the check that a digit answer landed. Made with the
// tile, which owns it.

namespace vorn {

class LinkTile;

class QuestionAnswers {
public:
    explicit QuestionAnswers(LinkTile& tile) : tile_(tile) {}
    QuestionAnswers(const QuestionAnswers&) = delete;
    QuestionAnswers& operator=(const QuestionAnswers&) = delete;

    // Answer `code` (an option's index, or a pinned prompt's pill) to what the current tab asks.
    void answer(int code);

private:
    LinkTile& tile_;
};

}  // namespace vorn
