#pragma once
// Libraries opened at run time rather than linked: by their system names only, so that no folder a host can write
// is ever searched.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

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

// The function tables of one set of libraries (Table), one per set of names (Names, which gives them as one key()):
// each opened on first use and never released, so that a table handed out stays valid for every thread until the
// process ends.
template <typename Table, typename Names>
class SharedLibraryTables {
public:
    using Open = std::unique_ptr<const Table> (*)(const Names&, std::string& error);

    // The table for the names in use, opened by `open` the first time; null, with the reason in error, when it cannot
    // be. Remembered as the current table.
    static const Table* get(std::string& error, Open open) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        auto& known = s.tables[s.names.key()];
        if (!known) known = open(s.names, error);
        if (!known) return nullptr;
        s.current.store(known.get(), std::memory_order_release);
        return known.get();
    }
    // The table the last successful get() returned; null before any.
    static const Table* current() { return state().current.load(std::memory_order_acquire); }

    // Tests: while one lives, get() opens these names instead.
    class ScopedNames {
    public:
        explicit ScopedNames(Names names) {
            State& s = state();
            std::lock_guard lock(s.mutex);
            previous_ = std::exchange(s.names, std::move(names));
        }
        ~ScopedNames() {
            State& s = state();
            std::lock_guard lock(s.mutex);
            s.names = std::move(previous_);
        }
        ScopedNames(const ScopedNames&) = delete;
        ScopedNames& operator=(const ScopedNames&) = delete;

    private:
        Names previous_;
    };

private:
    struct State {
        std::mutex mutex;
        Names names;  // under mutex
        std::atomic<const Table*> current{nullptr};
        std::map<std::string, std::unique_ptr<const Table>> tables;  // under mutex
    };
    static State& state() {
        static auto* s = new State;  // never destroyed: see above
        return *s;
    }
};

}  // namespace vantu::base
