#include "platform/base/SharedLibrary.h"

#include <dlfcn.h>

namespace vantu::base {

void* openSharedLibrary(const std::string& name, std::string& error) {
    if (name.empty() || name.find('/') != std::string::npos) {
        error = "not a library name: " + name;
        return nullptr;
    }
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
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
