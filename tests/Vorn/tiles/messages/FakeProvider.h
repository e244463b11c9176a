#pragma once
// The stand-in messages provider of tests/fixtures/messages/fake-provider in a scenario folder of its
// own: answers per verb, exit statuses, sleeps, subscription lines, and the log of what it was asked.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

class FakeProvider {
public:
    FakeProvider() : dir_("vorn-msg") { std::filesystem::create_directories(dir_ / "answers"); }

    // The provider command line to configure.
    std::string line() const {
        return "FAKE_MESSAGES='" + dir_.path() + "' " + std::string(VORN_FIXTURES_DIR) + "/messages/fake-provider";
    }
    const std::string& dir() const { return dir_.path(); }

    void answer(const std::string& verb, const std::string& text, int status = 0) const {
        write("answers/" + verb, text);
        if (status) write("answers/" + verb + ".status", std::to_string(status));
        else std::filesystem::remove(dir_ / ("answers/" + verb + ".status"));
    }
    void flag(const std::string& verb, const std::string& what, const std::string& text = "") const {
        write("answers/" + verb + "." + what, text);
    }
    // A subscription line (or lines) to print; `split` writes it in two halves with a pause between.
    void emit(const std::string& lines, bool split = false) {
        std::filesystem::create_directories(dir_ / "emit");
        const std::string name = "emit/" + std::to_string(emitted_++) + (split ? ".split" : "");
        write(name + ".tmp", lines);
        std::filesystem::rename(dir_ / (name + ".tmp"), dir_ / name);
    }

    // Each run's arguments (after the argument zero).
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(dir_ / "log");
        for (std::string row; std::getline(in, row);) {
            auto cut = row.rfind("\t stdin:");
            if (cut != std::string::npos) row = row.substr(0, cut + 1);
            std::vector<std::string> words;
            std::stringstream ss(row);
            for (std::string w; std::getline(ss, w, '\t');) words.push_back(w);
            out.push_back(words);
        }
        return out;
    }
    std::vector<std::vector<std::string>> runsOf(const std::string& verb) const {
        std::vector<std::vector<std::string>> out;
        for (auto& r : runs())
            if (!r.empty() && r[0] == verb) out.push_back(r);
        return out;
    }
    // What the n-th run with "--stdin" read.
    std::string input(int n) const {
        std::ifstream in(dir_ / ("stdin." + std::to_string(n)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Processes still running with this scenario in their environment.
    int liveProcesses() const {
        int count = 0;
        const std::string needle = "FAKE_MESSAGES=" + dir_.path();
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream in(entry.path() / "environ", std::ios::binary);
            std::string env(std::istreambuf_iterator<char>(in), {});
            for (size_t at = 0; (at = env.find(needle, at)) != std::string::npos; at += needle.size()) {
                const size_t end = at + needle.size();
                if ((at == 0 || env[at - 1] == '\0') && (end == env.size() || env[end] == '\0')) {
                    count++;
                    break;
                }
            }
        }
        return count;
    }

    void write(const std::string& rel, const std::string& text) const {
        std::ofstream out(dir_ / rel, std::ios::binary);
        out << text;
    }

private:
    TempDir dir_;
    int emitted_ = 0;
};

}  // namespace vorn::test
