// Writes its module name to $PROBE_FILE, one line after each change that can give it another answer: its folder
// renamed, another host named by VANTU_HOST ($PROBE_OTHER_HOST), a name set by the tests' override, its own host again.

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/Utf.h"
#include "platform/win/ModuleApi.h"

namespace {

std::string moduleName() {
    WCHAR buffer[MAX_PATH];
    if (GetModuleFileNameW(nullptr, buffer, MAX_PATH) == 0) return "(none)";
    return vantu::host::toUtf8(buffer);
}

}  // namespace

int main() {
    const char* file = std::getenv("PROBE_FILE");
    const char* host = std::getenv("VANTU_HOST");
    const char* other = std::getenv("PROBE_OTHER_HOST");
    if (!file || !host || !other) return 2;
    std::ofstream out(file);
    out << moduleName() << '\n';
    out << moduleName() << '\n';
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 3;
    std::string folder(self, static_cast<size_t>(n));
    folder.erase(folder.find_last_of('/'));
    if (::rename(folder.c_str(), (folder.substr(0, folder.find_last_of('/')) + "/Moved").c_str()) != 0) return 4;
    out << moduleName() << '\n';
    const std::string own = host;
    ::setenv("VANTU_HOST", other, 1);
    out << moduleName() << '\n';
    vantu::win::overrideModuleFileName(u"C:\\Set\\Named.exe");
    out << moduleName() << '\n';
    vantu::win::overrideModuleFileName(u"");
    ::setenv("VANTU_HOST", own.c_str(), 1);
    out << moduleName() << '\n';
    return 0;
}
