/*
 * Opens Xlib, XRender, fontconfig and Xft in that order and binds each function that
 * VANTU_X_FUNCTIONS lists into one XLibrary table, failing with null on the first library or
 * function that is missing. `get` hands this opener to the shared library tables, and `xlib`
 * returns the current table or opens one, ending the process when it cannot.
 */
#include "platform/ui/frontend/XLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/base/SharedLibrary.h"

namespace vantu::ui {
namespace {

using Tables = base::SharedLibraryTables<XLibrary, XLibrary::Names>;

std::unique_ptr<const XLibrary> open(const XLibrary::Names& names, std::string& error) {
    struct Handles {
        void* x11 = nullptr;
        void* xrender = nullptr;
        void* fontconfig = nullptr;
        void* xft = nullptr;
    } h;
    // Each library is tried only after the one before it opened, so a failure stops the chain at
    // the first missing library.
    h.x11 = base::openSharedLibrary(names.x11, error);
    h.xrender = h.x11 ? base::openSharedLibrary(names.xrender, error) : nullptr;
    h.fontconfig = h.xrender ? base::openSharedLibrary(names.fontconfig, error) : nullptr;
    h.xft = h.fontconfig ? base::openSharedLibrary(names.xft, error) : nullptr;
    if (!h.xft) return nullptr;
    auto t = std::make_unique<XLibrary>();
    // The `&&` short-circuits, so binding stops at the first function that fails and later calls
    // cannot write over its error.
    bool bound = true;
#define VANTU_X_BIND(library, function) \
    bound = bound && base::bindSharedLibraryFunction(h.library, names.library, #function, t->function, error);
    VANTU_X_FUNCTIONS(VANTU_X_BIND)
#undef VANTU_X_BIND
    if (!bound) return nullptr;
    return t;
}

}  // namespace

const XLibrary* XLibrary::get(std::string& error) { return Tables::get(error, open); }

const XLibrary& xlib() {
    if (const XLibrary* current = Tables::current()) return *current;
    // A caller holding a display it opened itself (a test's own connection) before any front end opened the table.
    std::string error;
    if (const XLibrary* opened = XLibrary::get(error)) return *opened;
    // The reference return leaves no way to report failure to the caller.
    std::fprintf(stderr, "X libraries: %s\n", error.c_str());
    std::abort();
}

}  // namespace vantu::ui
