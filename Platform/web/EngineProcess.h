#pragma once
// The web engine's process: Chromium's headless shell started with its remote-debugging pipe
// (commands written to its file descriptor 3, answers and events read from its descriptor 4, each
// message ended by a NUL byte; no network port is opened), its profile in a folder of ours, and the
// flags that keep it off the network. Started, written and read off the main thread: `start` only
// queues the start, commands queue behind it, and every message read goes to `received` on the
// reader thread (which may do heavy work, a picture's decoding, before it posts to a loop). When the
// process ends or its pipe closes, `ended` runs once on the reader thread. The process leads its own
// group: stopping ends its renderers too.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class SerialQueue;

class EngineProcess {
public:
    struct Options {
        std::string program;
        std::string profileFolder;
        // Media may play without a user's gesture.
        bool autoplay = false;
    };
    using Received = std::function<void(std::string message)>;
    using Ended = std::function<void(std::string why)>;

    EngineProcess(Options options, Received received, Ended ended);
    // Stops the process and waits for its threads.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void start();
    // Queues one message (its NUL is added).
    void send(std::string message);
    // Ends the process group (SIGKILL); `ended` follows.
    void kill();
    pid_t pid() const { return pid_.load(); }

    // The command line for `options` (as root, Chromium refuses its sandbox: only then it is off).
    static std::vector<std::string> commandLine(const Options& options, bool root);

private:
    void launch();
    void readLoop();
    Options options_;
    Received received_;
    Ended ended_;
    std::unique_ptr<SerialQueue> writer_;
    std::atomic<pid_t> pid_{-1};
    std::atomic<bool> reaped_{false};
    int toEngine_ = -1;
    int fromEngine_ = -1;
    int wake_[2] = {-1, -1};  // closing the write end stops the reader
    std::atomic<bool> endedOnce_{false};
    std::unique_ptr<std::thread> reader_;
    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
    bool readerDone_ = false;
};

}  // namespace vorn
