#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/msi/MsiHost.h"

namespace vantu::msi {

// Windows Installer result codes used by the engine.
enum MsiResult : uint32_t {
    kSuccess = 0,
    kInvalidParameter = 87,
    kUserExit = 1602,
    kInstallFailure = 1603,
    kUnknownProduct = 1605,
    kPackageOpenFailed = 1619,
    kPackageInvalid = 1620,
    kProductVersion = 1638,
    kInvalidCommandLine = 1639,
};

// Message kinds sent to the user-interface callback (the high byte of a Windows Installer message type).
enum MsiMessage : uint32_t {
    kMessageError = 0x01000000,
    kMessageInfo = 0x04000000,
    kMessageActionStart = 0x08000000,
    kMessageActionData = 0x09000000,
    kMessageProgress = 0x0A000000,
};

// Installs and removes real .msi packages on the simulated host: files of the Directory, Component and File
// tables, the Registry table, the product's Uninstall entry and the engine's own record of what it installed
// ("<Windows>\Installer\<ProductCode>.ipi"), from which a removal by product code takes everything away again.
class MsiEngine {
public:
    // Receives (message type, text) and returns the handler's answer; IDCANCEL (2) cancels the installation.
    using UiCallback = std::function<int(uint32_t type, const std::string& text)>;

    struct LogSettings {
        uint32_t mode = 0;  // INSTALLLOGMODE bits; 0: no log unless the command line names one
        std::string path;   // Windows path
        bool append = false;
        bool flushEachLine = false;
    };

    MsiEngine(MsiHost& host, UiCallback ui, LogSettings log, std::string caller);

    // Installs the package at a Windows path with a command line of property settings.
    uint32_t install(const std::string& packagePath, const std::string& commandLine);
    // Removes the product with the given code ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
    uint32_t remove(const std::string& productCode);
    // True when the engine's record of the product exists.
    bool isInstalled(const std::string& productCode);
    // The product code of a package file (Windows path); empty when it cannot be read.
    std::string productCodeOf(const std::string& packagePath);

    static bool isProductCode(const std::string& code);

private:
    struct Impl;
    struct Installation;
    MsiHost& host_;
    UiCallback ui_;
    LogSettings log_;
    std::string caller_;
};

}  // namespace vantu::msi
