#pragma once

// What a report of a processor fault needs from the operating system, none of it allocating once set up: a handler
// called on the faulting thread, a stack of its own for that handler, a time limit for the handling, the call
// stack, memory and module of an address, the processor's registers, and files made and written by plain calls.

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace vantu::fault {

// Room for the longest path of the host.
inline constexpr size_t kMaxPath = 4096;

enum class FaultKind { accessViolation, misalignment, illegalInstruction, integerDivideByZero, floatingPoint };

struct Fault {
    FaultKind kind = FaultKind::accessViolation;
    uintptr_t address = 0;  // the faulting instruction; 0 when unknown
    // An access violation's accessed address, and whether the access was a write.
    bool hasAccess = false;
    bool write = false;
    uintptr_t accessAddress = 0;
    const void* context = nullptr;  // the processor's state, for registersOf
};

// Called on the faulting thread. Once it returns, the fault goes on to the handling that was there before: the
// faulting instruction runs again under it.
using FaultHandler = void (*)(const Fault& fault);
// Installs the handler for the whole process; the first call wins, later ones change nothing.
void installFaultHandler(FaultHandler handler);

// A stack for the calling thread's fault handling, while it lives, when the thread has none: a stack overflow
// still runs the handler.
class ThreadFaultStack {
public:
    ThreadFaultStack();
    ~ThreadFaultStack();
    ThreadFaultStack(const ThreadFaultStack&) = delete;
    ThreadFaultStack& operator=(const ThreadFaultStack&) = delete;

private:
    char* memory_ = nullptr;
};

// Ends the process unless disarmFaultDeadline comes within `seconds`: fault handling that waits on a lock the
// faulting code holds must not hang the program.
void armFaultDeadline(unsigned seconds);
void disarmFaultDeadline();

// The return addresses of the calling thread's stack, its caller's first; returns how many were written.
int captureStack(void** frames, int capacity);
// Copies memory of this process that may not be readable; false when it is not.
bool readMemory(uintptr_t address, void* out, size_t size);
// The file and load address of the module holding an address (the program itself by its full path).
bool moduleOf(uintptr_t address, char* path, size_t pathSize, uintptr_t& base);
// The program's own file, cut to fit; false when it is not known.
bool executablePath(char* path, size_t pathSize);

// The processor's registers at a fault, in the order a report shows them.
struct Register {
    const char* name;
    uint64_t value;
    int hexDigits;
    bool startsRow;
};
// Writes up to `capacity` registers of a Fault::context; returns how many.
size_t registersOf(const void* context, Register* out, size_t capacity);

// The local time zone's offset from UTC in seconds at an instant. Takes the C library's time-zone lock: never call it
// while handling a fault.
long utcOffset(time_t instant);
// The last modification of a file; false when it cannot be read.
bool modificationTime(const char* path, time_t& when);

// A new file written by plain system calls.
class NewFile {
public:
    enum class Result { created, exists, failed };
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file, never opening one that exists or following a link planted at its name.
    Result create(const char* path);
    // Writes all of the bytes; false once a write failed.
    bool write(const void* bytes, size_t size);

private:
    int fd_ = -1;
};

}  // namespace vantu::fault
