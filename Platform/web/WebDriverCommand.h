#pragma once
// The desk driver's "web" command: drives the page programs of the live web views.
//   {"cmd":"web","do":"list"}                             every view: its page origin and what it shows, and
//                                                         where it runs ("engine": running, missing, none);
//                                                         in the engine its title, the frames drawn so far,
//                                                         and whether it asks for frames now ("asking")
//   {"cmd":"web","do":"fail","code":150}                  the player's requested video fails
//   {"cmd":"web","do":"end"}                              the player's requested video ends
//   {"cmd":"web","do":"state"}                            the player's state
//   {"cmd":"web","do":"post","view":0,"name":"vorn","body":{…},"origin":"https://host:port","main":true}
//   {"cmd":"web","do":"click","view":0,"link":2}         the page's link clicked (a pop-up for target="_blank")
//   {"cmd":"web","do":"close","view":1}                  the page closes its own window
//   {"cmd":"web","do":"crash","view":0}                  the page's content process ends (in the engine, its
//                                                         renderer really crashes)
//   {"cmd":"web","do":"fullscreen","view":0}             the page's element asks for the whole screen
//   {"cmd":"web","do":"exitFullscreen","view":0}         the page leaves full screen
#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

namespace vorn {

class DriverCommands;

namespace WebDriverCommand {

Result<nlohmann::json, std::string> run(const nlohmann::json& request);
void install(DriverCommands& driver);

}  // namespace WebDriverCommand
}  // namespace vorn
