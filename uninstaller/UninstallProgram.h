#pragma once

#include <cstdint>
#include <string>

#include "Y4Foundation/Y4Thread.h"
#include "uninstaller/UninstallProgramListener.h"

namespace Zorv {

// The uninstaller's second worker: removes the client's Windows Installer product, runs the product's cleaner,
// deletes the suite's registry tree and the client's auto-start shortcuts, removes the product folders left empty
// and reports its progress in percent.
class UninstallProgram : public Y4Thread {
public:
    UninstallProgram();
    // Set before the thread starts.
    void setListener(UninstallProgramListener* listener) { listener_ = listener; }

    // 1 when the client package's product code is recorded, else 0.
    uint16_t countProductsToRemove() const;
    // The recorded product code of a package, as it stands; false when there is none.
    static bool readVersionCode(const char16_t* packageName, std::u16string* code = nullptr);
    void uninstallProduct(const char16_t* packageName);
    // The exit code of "msiexec /x", or -1 when it could not be run.
    static int64_t runMsiexecUninstall(const std::u16string& productCode);
    void reportProgress();
    // Deletes "SOFTWARE\VANTU" under HKCU and then HKLM; true when both went.
    static bool deleteProductRegistry();
    static void removeStartupShortcuts();
    // Removes the install folder's sub-folder of that name (or the install folder itself for the root marker) when
    // it exists and is empty.
    static bool removeProductFolder(const char16_t* name);
    // The percent shown for a count of products removed out of a count to remove.
    static uint16_t progressPercent(uint16_t removed, uint16_t toRemove);
    // True when the Windows Installer removal ended with a result that leaves the product removed (or absent).
    static bool removalSucceeded(int64_t exitCode);

    // True once a Windows Installer removal has failed or could not be asked for (a recorded code that is no braced
    // GUID); the product then stays as it was.
    bool removalFailed() const { return removalFailed_; }

protected:
    void threadMain() override;
    void threadDidTerminate() override;

private:
    UninstallProgramListener* listener_ = nullptr;
    uint16_t productsToRemove_ = 0;
    uint16_t productsRemoved_ = 0;
    bool removalFailed_ = false;
};

}  // namespace Zorv
