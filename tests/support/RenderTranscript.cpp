// render-transcript [--tile] <transcript.jsonl> <out.png> [width]: draws an agent transcript as the
// agent tile's transcript view does, or with --tile inside the tile's session strip, chip row and
// prompt field, for a person to look at.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Vorn/agenttile/TranscriptRender.h"

int main(int argc, char** argv) {
    const bool tile = argc > 1 && std::string(argv[1]) == "--tile";
    if (tile) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: render-transcript [--tile] <transcript.jsonl> <out.png> [width]\n");
        return 2;
    }
    double width = 900;
    if (argc == 4) {
        char* end = nullptr;
        width = std::strtod(argv[3], &end);
        if (!end || *end || !(width >= 200 && width <= 4000)) {
            std::fprintf(stderr, "render-transcript: the width must be a number from 200 to 4000\n");
            return 2;
        }
    }
    const char* home = std::getenv("HOME");
    auto done = tile ? vorn::TranscriptRender::renderTileFile(argv[1], argv[2], width, home ? home : "/")
                     : vorn::TranscriptRender::renderFile(argv[1], argv[2], width, home ? home : "/");
    if (!done) {
        std::fprintf(stderr, "render-transcript: %s\n", done.error().c_str());
        return 1;
    }
    return 0;
}
