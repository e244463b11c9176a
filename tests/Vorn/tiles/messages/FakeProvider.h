#pragma once
// The stand-in messages provider of tests/fixtures/messages/fake-provider in a scenario folder of its
// own: answers per verb, exit statuses, sleeps, subscription lines, and the log of what it was asked.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivateRun.h"
#include "support/TestSupport.h"

namespace vorn::test {

class FakeProvider {
public:
    FakeProvider() : dir_("vorn-msg") { std::filesystem::create_directories(dir_ / "answers"); }
    // The scenario's processes (a subscription, a left grandchild) are ended and gone before its
    // folder is removed: one still writing its log would leave the folder behind. A process that is
    // between fork and exec, or inside exec, shows neither its command line nor its environment, so
    // one look can miss it: each look ends what it finds, with its whole process group (the runner
    // starts every request in a group of its own), until two looks in a row find nothing.
    ~FakeProvider() {
        int quiet = 0;
        eventually([&] {
            const std::vector<int> found = scenarioProcesses();
            for (int pid : found) {
                const pid_t group = ::getpgid(pid);
                if (group > 0 && group != ::getpgrp()) ::kill(-group, SIGKILL);
                ::kill(pid, SIGKILL);
            }
            quiet = found.empty() ? quiet + 1 : 0;
            return quiet >= 2;
        }, 5, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    }
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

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
    // The provider runs through `sh -c "FAKE_MESSAGES='…' …"`: until that shell has run exec, only its
    // command line names the scenario, so both are looked at.
    int liveProcesses() const { return static_cast<int>(scenarioProcesses().size()); }
    std::vector<int> scenarioProcesses() const {
        std::vector<int> pids = processesMarked("FAKE_MESSAGES", dir_.path());
        // Processes come and go while /proc is read: an iterator that throws on a vanished entry will not do.
        std::error_code ec;
        for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            // Read with plain calls: a process ending under the read fails it (ESRCH), which streams throw on.
            std::string cmdline;
            if (FILE* f = std::fopen((it->path() / "cmdline").c_str(), "rb")) {
                char buffer[4096];
                for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) cmdline.append(buffer, n);
                std::fclose(f);
            }
            const int pid = std::stoi(name);
            if (cmdline.find(dir_.path()) != std::string::npos && std::find(pids.begin(), pids.end(), pid) == pids.end())
                pids.push_back(pid);
        }
        return pids;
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
