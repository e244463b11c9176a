#include "quon-zire/cli/VerbOutcome.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"
#include "quon-zire/common/HolderVersion.h"

namespace quon {

std::string human_message(std::string_view message) {
    std::string text;
    text.append(kProgramName).append(": ").append(message).push_back('\n');
    return text;
}

VerbOutcome failure(std::string_view message, int code) { return {code, "", human_message(message)}; }

std::string machine_answer(const nlohmann::json& value) {
    std::string text;
    // Every value a verb answers with is built here from JSON types alone, so writing cannot fail;
    // should it all the same, the answer is still one object on one line.
    if (!write_json(value, text)) text = "{}";
    text.push_back('\n');
    return text;
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void finish(const VerbOutcome& outcome) {
    write_all(STDOUT_FILENO, outcome.out);
    write_all(STDERR_FILENO, outcome.err);
    std::exit(outcome.code);
}

void print_json_and_exit(const nlohmann::json& value, int code) { finish({code, machine_answer(value), ""}); }

}  // namespace quon
