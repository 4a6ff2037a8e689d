#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

namespace vantu::base {

void* openSharedLibrary(const std::string& name, std::string& error) {
    if (name.empty() || name.find('/') != std::string::npos) {
        error = "not a library name: " + name;
        return nullptr;
    }
    // Functions are bound as they are first called, as for a linked library (whatever the library itself asks for
    // holds): eager binding of every symbol of the X or installer libraries and all they depend on costs more than
    // a whole program start. The functions this process calls itself are looked up by name and checked.
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = "cannot load " + name + (why ? std::string(": ") + why : std::string());
    }
    return handle;
}

void* sharedLibraryFunction(void* handle, const std::string& library, const char* name, std::string& error) {
    void* function = ::dlsym(handle, name);
    if (!function) error = library + " has no " + name;
    return function;
}

}  // namespace vantu::base
