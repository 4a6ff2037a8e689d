#pragma once
// Suite programs whose stand-ins do more than start and stop: the runtime redistributable's installer and the two
// programs that install their own services.

#include <string>
#include <vector>

namespace vantu::standin {

// [programs] <file name>.delay: milliseconds of the host's clock to wait before the program acts.
void delayBeforeActing(const std::string& program);

// [programs] <file name>.window = <title>: the program owns a top-level window of that title and writes every
// message another program sends it to the debug trace, until it is ended. Returns only when no window is set.
void runWindowOwnerIfSet(const std::string& program);

// Runs the program when it is one of these; false for any other program.
bool runSuiteProgram(const std::string& program, const std::vector<std::string>& args, int& exitCode);

}  // namespace vantu::standin
