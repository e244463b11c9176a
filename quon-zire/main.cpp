// quon-hold: the session holder. With a verb it is a short command-line tool; with an option as its
// first argument it becomes the holder of one session.
#include <string>
#include <vector>

#include "quon-zire/holder/HolderMode.h"
#include "quon-zire/cli/VerbDispatch.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && !args.front().empty() && args.front().front() == '-' && args.front() != "-h" &&
        args.front() != "--help" && args.front() != "-V" && args.front() != "--version")
        quon::run_holder_mode(std::move(args));
    quon::dispatch_verb(std::move(args));
}
