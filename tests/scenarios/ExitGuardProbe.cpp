// A program that arms an exit guard and waits to be ended. The guard's action writes the armed data to
// $PROBE_FILE.restored; the watcher writes $PROBE_FILE.watched when it is done, whether it acted or not. Argument
// "disarm": disarms and ends normally; "crash": dies of a fault; else waits.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/guard/ExitGuard.h"

int main(int argc, char** argv) {
    const char* file = std::getenv("PROBE_FILE");
    if (!file) return 2;
    std::string base = file;
    if (vantu::guard::runGuard(
            argc, argv, {{"probe", [&](const std::string& data) { std::ofstream(base + ".restored") << data; }}})) {
        std::ofstream(base + ".watched") << "done";
        return 0;
    }
    vantu::guard::ExitGuard guard;
    if (!guard.start("probe") || !guard.arm("1 2 3 4")) return 3;
    std::ofstream(base + ".armed") << "armed";
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "disarm") {
        guard.disarm();
        return 0;
    }
    if (mode == "crash") {
        volatile int* p = nullptr;
        return *p;
    }
    for (int i = 0; i < 3000; ++i) ::usleep(10000);
    return 0;
}
