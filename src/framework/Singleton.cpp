#include "framework/Singleton.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Tav {

std::string DemangleTypeName(const char* mangled) {
    if (!mangled) return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    // A name the runtime cannot read is shown as the compiler stored it rather than not at all.
    if (status != 0 || !readable) return mangled;
    return readable.get();
}

}  // namespace Tav
