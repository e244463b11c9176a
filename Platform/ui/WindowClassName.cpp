/*
 * Gets a window's class name by demangling its RTTI name and keeping what follows the last double
 * colon; if demangling fails, the raw name goes through the same cut.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Platform/ui/Window.h"

namespace vorn {

std::string Window::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Namespaces are the code's layout, not the class's name.
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace vorn
