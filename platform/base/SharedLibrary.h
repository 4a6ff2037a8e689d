#pragma once
// Libraries opened at run time rather than linked: by their system names only, so that no folder a host can write
// is ever searched.

#include <string>

namespace vantu::base {

// The library opened by its bare name, or null with the reason in error (a name holding a '/' is refused).
void* openSharedLibrary(const std::string& name, std::string& error);

// The library's function `name`, or null with the reason in error.
void* sharedLibraryFunction(void* handle, const std::string& library, const char* name, std::string& error);

// Binds `to` to the library's function `name`; false, with the reason in error, when the library has none.
template <typename Function>
bool bindSharedLibraryFunction(void* handle, const std::string& library, const char* name, Function& to,
                               std::string& error) {
    to = reinterpret_cast<Function>(sharedLibraryFunction(handle, library, name, error));
    return to != nullptr;
}

}  // namespace vantu::base
