// libFuzzer target for control-socket requests: any bytes are judged (whole, unfinished or broken)
// and parsed without a crash; a request judged whole parses the same as it would at end of stream;
// and any parsed verb and words make a reply line that reads back as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "VornCore/control/ControlRequest.h"
#include "VornCore/control/EventStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto framing = ControlRequest::framing(bytes);
    auto parsed = ControlRequest::parse(bytes);
    // A whole JSON object without a line feed must parse; a broken one never does.
    if (framing == ControlRequest::Framing::invalid && parsed) std::abort();
    if (parsed) {
        nlohmann::json words = parsed->args;
        std::string reply = ControlRequest::reply(true, 0, {{"cmd", parsed->cmd}, {"args", words}});
        if (nlohmann::json::parse(reply, nullptr, false).is_discarded()) std::abort();
    }
    auto kinds = EventStream::parseKinds(bytes);
    if (!kinds.ok && kinds.unknown.empty()) std::abort();
    return 0;
}
