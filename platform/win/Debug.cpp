#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Utf.h"
#include "platform/win/DebugApi.h"

namespace {

std::mutex traceMutex;
std::string* debugCopyPath = new std::string();  // guarded by traceMutex; "" for standard error

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void trace(std::string text) {
    if (text.empty()) return;
    if (text.back() != '\n') text += '\n';
    std::lock_guard<std::mutex> guard(traceMutex);
    if (auto root = vantu::host::Host::root()) {
        vantu::host::makeDirectories(*root + "/log");
        // One write per line in append mode keeps lines of concurrent processes whole.
        int fd = ::open((*root + "/log/trace.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            writeAll(fd, text);
            ::close(fd);
        }
    }
    const char* debug = std::getenv("VANTU_DEBUG");
    if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
    if (debugCopyPath->empty()) {
        writeAll(2, text);
        return;
    }
    int fd = ::open(debugCopyPath->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeAll(fd, text);
        ::close(fd);
    }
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
