#include "uninstaller/UninstallProgram.h"

#include <vector>

#include "Y4Foundation/Y4FileUtil.h"
#include "installer/shared/ComponentNames.h"
#include "installer/shared/PackageUtil.h"
#include "installer/shared/ProgramType.h"
#include "oKALService/ProductIdentity.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/SyncApi.h"
#include "platform/win/SysInfoApi.h"
#include "uninstaller/CUninstallApp.h"
#include "uninstaller/ShellUtil.h"

namespace Zorv {

namespace {

// Rows of the uninstaller's component-name table.
constexpr int kRowOBRI = 2;
constexpr int kRowBrevinService = 18;
constexpr int kRowRootMarker = 63;
constexpr int kRowServerFolder = 64;
constexpr int kRowClientFolder = 65;
constexpr int kRowInstallFolder = 66;

// The data folders the installer makes below the client and server folders (their profile folders).
constexpr const char16_t* kServerData = u"Server\\profile";
constexpr const char16_t* kClientData = u"Client\\profile";

constexpr const WCHAR* kSuiteKey = u"SOFTWARE\\VANTU";
constexpr size_t kBufferLength = 260;

// Windows Installer results that leave the product gone: done, not installed, done with a restart to come.
constexpr DWORD kRemovalDone[] = {0, 1605, 3010, 1641};

char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool equalNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return true;
}

bool isFolder(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the only product code form msiexec is handed, so nothing else from the
// registry reaches its command line.
bool isBracedGuid(const std::u16string& code) {
    if (code.size() != 38 || code.front() != u'{' || code.back() != u'}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const char16_t c = code[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// The file name without folder and extension.
std::u16string baseName(const std::u16string& path) {
    std::u16string name = path.substr(path.rfind(u'\\') + 1);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace

UninstallProgram::UninstallProgram() : Y4Thread(u"UninstallProgram") {}

bool UninstallProgram::readVersionCode(const char16_t* packageName, std::u16string* code) {
    const std::u16string valueName = std::u16string(packageName ? packageName : u"") + u"VersionCode";
    if (valueName.size() >= kBufferLength) return false;
    WCHAR* text = nullptr;
    if (readRegistryString(HKEY_LOCAL_MACHINE, kSuiteKey, valueName.c_str(), &text) != 0) return false;
    if (code) *code = text ? text : u"";
    delete[] text;
    return true;
}

uint16_t UninstallProgram::countProductsToRemove() const {
    return readVersionCode(uninstallerComponentNames[kRowOBRI]) ? 1 : 0;
}

int64_t UninstallProgram::runMsiexecUninstall(const std::u16string& productCode) {
    const std::u16string command = u"msiexec /x " + productCode + u" /qn";
    if (command.size() >= kBufferLength) return -1;
    std::vector<WCHAR> buffer(command.begin(), command.end());
    buffer.push_back(0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                        &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool known = GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return known ? static_cast<int64_t>(exitCode) : -1;
}

bool UninstallProgram::removalSucceeded(int64_t exitCode) {
    for (DWORD done : kRemovalDone)
        if (exitCode == static_cast<int64_t>(done)) return true;
    return false;
}

void UninstallProgram::uninstallProduct(const char16_t* packageName) {
    std::u16string code;
    if (!readVersionCode(packageName, &code)) return;
    // A recorded code that is no product code cannot be handed to msiexec: the product stays installed, as after a
    // removal that msiexec refused.
    if (!isBracedGuid(code) || !removalSucceeded(runMsiexecUninstall(code))) {
        removalFailed_ = true;
    } else {
        // The installer's log of the package goes with the package.
        const std::u16string& installFolder = theUninstallApp.installFolder.str();
        if (!installFolder.empty()) deleteFile(Y4String(installFolder + u"\\Install\\" + packageName + u".log"));
    }
    ++productsRemoved_;
    reportProgress();
}

uint16_t UninstallProgram::progressPercent(uint16_t removed, uint16_t toRemove) {
    if (removed == 0) return 1;
    if (removed > toRemove) return 100;
    return static_cast<uint16_t>(static_cast<uint16_t>(removed * 100) / toRemove);
}

void UninstallProgram::reportProgress() {
    if (listener_) listener_->removalProgress(progressPercent(productsRemoved_, productsToRemove_));
}

bool UninstallProgram::deleteProductRegistry() {
    const bool user = SHDeleteKeyW(HKEY_CURRENT_USER, kSuiteKey) == 0;
    const bool machine = SHDeleteKeyW(HKEY_LOCAL_MACHINE, kSuiteKey) == 0;
    return user && machine;
}

void UninstallProgram::removeStartupShortcuts() {
    const std::u16string startup = getSpecialFolderPath(nullptr, CSIDL_STARTUP);
    const std::u16string profile = getSpecialFolderPath(nullptr, CSIDL_PROFILE);
    std::vector<std::u16string> folders;
    if (!profile.empty() && startup.size() > profile.size() &&
        equalNoCase(startup.substr(0, profile.size()), profile)) {
        // The same Startup folder in every profile beside the user's own.
        const std::u16string relative = startup.substr(profile.size());
        std::vector<std::u16string> profiles;
        listFolderByPattern(profile + u"\\..", u"*", profiles, false);
        for (const std::u16string& entry : profiles) {
            if (isFolder(entry) && isFolder(entry + relative)) folders.push_back(entry + relative);
        }
    } else if (!startup.empty()) {
        // A Startup folder outside the profile says nothing about where other profiles keep theirs.
        folders.push_back(startup);
    }
    const std::u16string common = getSpecialFolderPath(nullptr, CSIDL_COMMON_STARTUP);
    if (!common.empty()) folders.push_back(common);

    const std::u16string client = uninstallerComponentNames[kRowD4Uzidiv];
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::vector<std::u16string> shortcuts;
        listFolderByPattern(*folder, u"*.lnk", shortcuts, true);
        for (const std::u16string& shortcut : shortcuts) {
            if (equalNoCase(baseName(getShortcutTarget(shortcut)), client)) DeleteFileW(shortcut.c_str());
        }
    }
}

bool UninstallProgram::removeProductFolder(const char16_t* name) {
    if (name == nullptr || *name == 0) return false;
    const std::u16string& installFolder = theUninstallApp.installFolder.str();
    if (installFolder.empty() || !isFolder(installFolder)) return false;
    const std::u16string folder = std::u16string(name) == uninstallerComponentNames[kRowRootMarker]
                                      ? installFolder
                                      : installFolder + u"\\" + name;
    if (!isFolder(folder)) return false;
    std::vector<std::u16string> entries;
    if (!listFolderByPattern(folder, u"*", entries, false) || !entries.empty()) return false;
    return removeDirectoryTree(Y4String(folder));
}

void UninstallProgram::threadMain() {
    // Out of every product folder, so that none is in use while it is removed.
    WCHAR windows[kBufferLength] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, kBufferLength);
    if (length > 0 && length + 3 < kBufferLength) {
        const std::u16string above = std::u16string(windows) + u"\\..";
        if (isFolder(above)) SetCurrentDirectoryW(above.c_str());
    }

    productsToRemove_ = countProductsToRemove();
    reportProgress();

    // Every step that works inside the install folder needs one: an empty folder would make them act on the root
    // of the current drive.
    const std::u16string& installFolder = theUninstallApp.installFolder.str();
    if (!installFolder.empty()) {
        removeDirectoryTree(Y4String(installFolder + u"\\Install\\Updates"));
        const ProductIdentity& identity = ProductIdentity::current();
        const std::u16string command = u"\"" + installFolder + u"\\install\\Pindle.exe\" " +
                                       Y4String::formatted(u"%u %u", static_cast<uint32_t>(identity.oemCode),
                                                           static_cast<uint32_t>(identity.edition))
                                           .str();
        std::vector<WCHAR> buffer(command.begin(), command.end());
        buffer.push_back(0);
        runProcess(buffer.data(), installFolder.c_str(), SW_HIDE, 0, INFINITE);
    }

    uninstallProduct(uninstallerComponentNames[kRowOBRI]);

    // A failed removal leaves the product installed: its registry tree, shortcuts and folders stay, so it can still
    // be removed or upgraded.
    if (!removalFailed_) {
        if (readVersionCode(uninstallerComponentNames[kRowBrevinService])) {
            writeRegistryDword(HKEY_LOCAL_MACHINE, kSuiteKey, u"ProgramTypes", kProgramTypeBrevinService);
        } else {
            deleteProductRegistry();
            removeStartupShortcuts();
        }
        // The data folders the installer made go first when they are empty, so that they do not keep the folders
        // above them; data in them keeps them all.
        for (const char16_t* name :
             {kServerData, uninstallerComponentNames[kRowServerFolder], kClientData,
              uninstallerComponentNames[kRowClientFolder], uninstallerComponentNames[kRowInstallFolder],
              uninstallerComponentNames[kRowRootMarker]})
            removeProductFolder(name);
    }

    productsRemoved_ = productsToRemove_;
    reportProgress();
}

void UninstallProgram::threadDidTerminate() {
    if (listener_) listener_->removalFinished();
}

}  // namespace Zorv
