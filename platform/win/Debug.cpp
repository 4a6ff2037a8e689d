#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/host/HostFiles.h"
#include "platform/host/Utf.h"
#include "platform/win/DebugApi.h"

namespace {

std::mutex traceMutex;
std::string* debugCopyPath =
    new std::string();  // guarded by traceMutex; a name in the host's log folder, "" for standard error

void trace(std::string text) {
    if (text.empty()) return;
    if (text.back() != '\n') text += '\n';
    std::lock_guard<std::mutex> guard(traceMutex);
    // One write per line in append mode keeps lines of concurrent processes whole.
    if (auto log = vantu::host::HostDir::current("log", true); log.valid()) log.append("trace.log", text, 0666);
    const char* debug = std::getenv("VANTU_DEBUG");
    if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
    if (debugCopyPath->empty()) {
        vantu::host::writeFully(2, text);
        return;
    }
    if (auto log = vantu::host::HostDir::current("log", true); log.valid()) log.append(*debugCopyPath, text, 0644);
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (text != nullptr) trace(vantu::host::toUtf8(text));
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) trace(text);
}

BOOL IsDebuggerPresent() { return FALSE; }

void vantu::win::setDebugCopyPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(traceMutex);
    *debugCopyPath = path;
}
