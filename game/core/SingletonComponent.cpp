/*
 * Turns a compiler's type name into the dotted form used in the singleton log messages, demangling
 * it first and falling back to the raw name when that fails.
 */
#include "game/core/SingletonComponent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Tavrek::Fyndle17::detail {

std::string DottedTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates with malloc, so the buffer must go back through free, not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name =
        status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out.push_back('.');
            ++i;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

}  // namespace Tavrek::Fyndle17::detail
