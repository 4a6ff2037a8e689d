// A program that arms an exit guard and waits to be ended. The guard's action writes the armed data to
// $PROBE_FILE.restored; the watcher writes $PROBE_FILE.watched when it is done, whether it acted or not. Argument
// "disarm": disarms and ends normally; "crash": dies of a fault; else waits. With $PROBE_PREPARED set, the watcher is
// made ahead as a copy of the probe (it writes no .watched: a disarm waits for its end).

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
    const vantu::guard::GuardActions actions = {
        {"probe", [&](const std::string& data) { std::ofstream(base + ".restored") << data; }}};
    if (vantu::guard::runGuard(argc, argv, actions)) {
        std::ofstream(base + ".watched") << "done";
        return 0;
    }
    if (std::getenv("PROBE_PREPARED")) vantu::guard::prepareGuard(argc, argv, actions);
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
