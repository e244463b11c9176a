#pragma once
// What the doctor report reads of services the window manager does not own: the agent integration's
// row (the application delegate's) and the document viewer. Each is optional; a missing one reports
// its fallback ({} for the agents, false and "" for the viewer).
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

struct DoctorProbes {
    std::function<nlohmann::json()> agents;
    std::function<bool()> viewerOpen;
    std::function<std::string()> viewerDocument;
};

}  // namespace vorn
