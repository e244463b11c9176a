// libFuzzer target for the holder's ops on its socket: any byte stream a viewer sends reaches the
// holder through a real socket and one turn of its loop, is cut into frames and served (hello,
// focus, resize, input, the agent ops, unknown ops) without a crash or undefined behaviour. The
// session's files go to a temporary folder; "kill" ends the process and is left out of the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quon-zera/FrameDecoder.h"
#include "quon-zera/HolderFrame.h"
#include "quon-zire/holder/Holder.h"
#include "FuzzFolder.h"

namespace {

std::string& folder() {
    static FuzzFolder dir("fuzz-holder");
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quon;
    auto paths = session_paths(folder(), "f00d");
    if (!paths) std::abort();
    HolderState state;
    state.id = "f00d";
    state.paths = *paths;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    state.viewers.emplace_back(pair[0], 1);
    state.viewers.emplace_back(-1, 2);  // a second viewer that is already gone
    Holder holder(std::move(state));

    FrameDecoder decoder(kMaxViewerFramePayload);
    auto decoded = decoder.feed({data, size});
    const std::vector<std::uint8_t> pending = decoder.pending();
    std::vector<std::uint8_t> stream;
    for (const auto& frame : decoded.frames) {
        if (frame.kind == frame_kind::json) {
            auto op = nlohmann::json::parse(frame.payload.begin(), frame.payload.end(), nullptr, false);
            if (op.is_object() && op.contains("op") && op["op"] == "kill") continue;
        }
        auto header = encode_frame_header(frame.kind, static_cast<std::uint32_t>(frame.payload.size()));
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), frame.payload.begin(), frame.payload.end());
    }
    // What is left: the beginning of a frame, or a header announcing too much.
    stream.insert(stream.end(), pending.begin(), pending.end());
    if (!stream.empty() && ::write(pair[1], stream.data(), stream.size()) > 0) holder.turn();
    for (Viewer& viewer : holder.state().viewers)
        if (viewer.fd >= 0) ::close(viewer.fd);
    holder.state().viewers.clear();
    ::close(pair[1]);
    return 0;
}
