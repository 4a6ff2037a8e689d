#pragma once

// A per-test host ready for an install: the stand-in programs, the demo's package archives in C:\Setup\bin, the
// installer's module name C:\Setup\Install.exe and an empty staging folder. Registry and store readers for checks.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/StandInHost.h"

namespace vantu::test {

class InstallTestHost : public StandInHost {
public:
    static constexpr const char16_t* kTarget = u"C:\\Program Files\\VANTU";
    static constexpr const char16_t* kStaging = u"C:\\Program Files\\VANTU\\Install\\oBRI(3.3.6OBR3363)";

    InstallTestHost();
    ~InstallTestHost();

    std::optional<std::u16string> machineString(const char16_t* key, const char16_t* name) const;
    std::optional<uint32_t> machineDword(const char16_t* key, const char16_t* name) const;
    // Firewall rule programs (Windows paths, UTF-8) and service names of the host.
    std::vector<std::string> firewallPrograms() const;
    std::vector<std::string> services() const;
    // The command lines started since the given journal position.
    std::vector<std::string> commandLinesFrom(size_t first) const;
};

}  // namespace vantu::test
