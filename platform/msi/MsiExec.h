#pragma once

namespace vantu::msi {

// The stand-in msiexec.exe: "/i <package> [PROPERTY=value ...] /qn", "/x <package or product code> /qn",
// "/l*v <log>", "/norestart". The exit code is the Windows Installer result (1639 for a bad command line).
int msiexecMain(int argc, char** argv);

}  // namespace vantu::msi
