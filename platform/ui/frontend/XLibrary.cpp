#include "platform/ui/frontend/XLibrary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/SharedLibrary.h"

namespace vantu::ui {
namespace {

std::mutex g_mutex;
XLibrary::Names g_names;  // under g_mutex
std::atomic<const XLibrary*> g_current{nullptr};

// The tables opened, by the names they were opened with. Neither they nor their libraries are ever released: a
// table handed out stays valid for every thread until the process ends.
std::map<std::string, std::unique_ptr<const XLibrary>>& tables() {
    static auto* opened = new std::map<std::string, std::unique_ptr<const XLibrary>>;
    return *opened;
}

std::unique_ptr<const XLibrary> open(const XLibrary::Names& names, std::string& error) {
    struct Handles {
        void* x11 = nullptr;
        void* xrender = nullptr;
        void* fontconfig = nullptr;
        void* xft = nullptr;
    } h;
    h.x11 = base::openSharedLibrary(names.x11, error);
    h.xrender = h.x11 ? base::openSharedLibrary(names.xrender, error) : nullptr;
    h.fontconfig = h.xrender ? base::openSharedLibrary(names.fontconfig, error) : nullptr;
    h.xft = h.fontconfig ? base::openSharedLibrary(names.xft, error) : nullptr;
    if (!h.xft) return nullptr;
    auto t = std::make_unique<XLibrary>();
    bool bound = true;
#define VANTU_X_BIND(library, function) \
    bound = bound && base::bindSharedLibraryFunction(h.library, names.library, #function, t->function, error);
    VANTU_X_FUNCTIONS(VANTU_X_BIND)
#undef VANTU_X_BIND
    if (!bound) return nullptr;
    return t;
}

}  // namespace

const XLibrary* XLibrary::get(std::string& error) {
    std::lock_guard lock(g_mutex);
    const std::string key = g_names.x11 + '\n' + g_names.xrender + '\n' + g_names.fontconfig + '\n' + g_names.xft;
    auto& known = tables()[key];
    if (!known) known = open(g_names, error);
    if (!known) return nullptr;
    g_current.store(known.get(), std::memory_order_release);
    return known.get();
}

const XLibrary& xlib() {
    if (const XLibrary* current = g_current.load(std::memory_order_acquire)) return *current;
    // A caller holding a display it opened itself (a test's own connection) before any front end opened the table.
    std::string error;
    if (const XLibrary* opened = XLibrary::get(error)) return *opened;
    std::fprintf(stderr, "X libraries: %s\n", error.c_str());
    std::abort();
}

XLibrary::ScopedNames::ScopedNames(Names names) {
    std::lock_guard lock(g_mutex);
    previous_ = std::exchange(g_names, std::move(names));
}

XLibrary::ScopedNames::~ScopedNames() {
    std::lock_guard lock(g_mutex);
    g_names = std::move(previous_);
}

}  // namespace vantu::ui
