#pragma once
// How the viewer's "vorn:" scheme answers a request, before any byte is read: the page's own files
// under vorn://app/ (its folder, plus the display font's alias) and the shown document's folder
// under vorn://doc/, each confined to its folder with links resolved on both sides.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::SchemeRoute {

// The viewer page's security policy, sent with the page's .html files.
extern const std::string_view securityPolicy;

// The path with every symbolic link of its existing part resolved (the rest kept as it is).
using Resolver = std::function<std::string(const std::string& path)>;

// `rel` below `root`, links resolved on both sides; none when it leaves the root.
std::optional<std::string> confine(std::string_view rel, const std::string& root, const Resolver& resolve);

struct Route {
    int status = 200;          // 200: serve `file`; else the error to answer
    std::string file;          // the file to serve
    bool withPolicy = false;   // the page's security policy goes with it
    std::string refusedPath;   // a path escape to log, when one was refused
};

// `resources`: the folder holding "Viewer/" and "Fonts/"; `documentFolder`: the shown document's
// folder, none before the first.
Route route(std::string_view url, const std::string& resources, const std::optional<std::string>& documentFolder,
            const Resolver& resolve);

// The answer's headers for a file of `bytes` bytes (error answers: `status` not 200).
std::vector<std::pair<std::string, std::string>> headers(const Route& route, unsigned long long bytes);

}  // namespace vorn::SchemeRoute
