/*
 * Runs one install in three steps: copy the previous installation's client and server profiles
 * into the target folder, unpack the package archives from the installer's bin folder into the
 * staging folder, then hand both folders to the package installer. A stop request is checked
 * between the steps and between archives. A stop ends the run with stopped_ set instead of a
 * failure report. The worker passes itself to the package installer as its listener and forwards
 * those reports to its own listener.
 */
#include "installer/worker/InstallWorker.h"

#include <vector>

#include "installer/shared/PackageUtil.h"
#include "installer/shared/ProgramType.h"
#include "installer/worker/PackageArchive.h"
#include "platform/win/DebugApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/ShellApi.h"

namespace Zorv {
namespace {

using Text = std::u16string;

// Package bits of the server program types, in the order their archives are unpacked.
constexpr ComponentMask kServerUnpackOrder[] = {0x2,   0x4,   0x10,   0x20,   0x40,   0x80,   0x100,
                                                0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x20000};

bool isFolder(const Text& path) {
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be tested
    // first.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Copies "<from>\<sub>\profile" into "<to>\<sub>" when it exists.
bool copyProfile(const Text& from, const Text& to, const char16_t* sub) {
    const Text profile = from + u"\\" + sub + u"\\profile";
    // A missing profile counts as success, so a previous installation without one still upgrades.
    if (!isFolder(profile)) return true;
    const Text destination = to + u"\\" + sub;
    const int made = SHCreateDirectoryExW(nullptr, destination.c_str(), nullptr);
    // An existing destination is accepted; any other failure to create it fails the copy.
    if (made != 0 && made != ERROR_ALREADY_EXISTS) return false;
    return copyFolder(profile.c_str(), destination.c_str()) == 0;
}

// Lowers ASCII capitals only, turns slashes into backslashes and collapses repeated backslashes
// after the first character, so the leading pair of a network path stays. It also drops a final
// backslash except after a drive root. Example: "C:/Data//Vantu\" gives "c:\data\vantu", while
// "C:\" stays "c:\".
Text normalFolder(const Text& path) {
    Text n;
    for (char16_t c : path) {
        if (c == u'/') c = u'\\';
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c == u'\\' && !n.empty() && n.back() == u'\\' && n.size() > 1) continue;
        n += c;
    }
    while (n.size() > 1 && n.back() == u'\\' && !(n.size() == 3 && n[1] == u':')) n.pop_back();
    return n;
}

}  // namespace

InstallWorker::InstallWorker(const char16_t* previousFolder, const char16_t* targetFolder, int32_t programType,
                             ComponentMask mask, const char16_t* stagingFolder, const ProductIdentity& identity)
    : previousFolder_(previousFolder ? previousFolder : u""),
      targetFolder_(targetFolder ? targetFolder : u""),
      stagingFolder_(stagingFolder ? stagingFolder : u""),
      programType_(programType),
      mask_(mask),
      installer_(identity) {}

void InstallWorker::requestStop() {
    // The flag covers the worker's own steps; the package installer gets the request for the steps
    // it runs.
    stopRequested_.store(true);
    installer_.requestStop();
}

bool InstallWorker::sameFolder(const Text& a, const Text& b) { return normalFolder(a) == normalFolder(b); }

std::vector<const char16_t*> InstallWorker::packagesToUnpack(int32_t programType, ComponentMask mask) {
    switch (programType) {
        case kProgramTypeVantu:
            return {u"Vantu"};
        case kProgramTypeClient:
            return {u"oBRI"};
        case kProgramTypeBrevinService:
            return {u"JorundPrograms", u"BrevinService"};
        default:
            break;
    }
    // Server types begin with JorundPrograms and add Zephran once, right after the first selected
    // server package. Example: mask 0x2|0x10 gives JorundPrograms, the 0x2 package, Zephran, then
    // the 0x10 package. VantuClient and DorvikAgent follow when their bits are set.
    std::vector<const char16_t*> packages{u"JorundPrograms"};
    bool manager = false;
    for (ComponentMask bit : kServerUnpackOrder) {
        if (!(mask & bit)) continue;
        packages.push_back(componentNames[componentRowOfBit(bit)]);
        if (!manager) packages.push_back(u"Zephran");
        manager = true;
    }
    if (mask & kVantuClient) packages.push_back(u"VantuClient");
    if (mask & kDorvikAgent) packages.push_back(u"DorvikAgent");
    return packages;
}

bool InstallWorker::copyPreviousData() const {
    // Compared as paths: the same folder written another way would copy a profile onto itself. Without a previous
    // folder there is nothing to copy ("\Client\profile" would name a folder at the root of the current drive).
    if (previousFolder_.empty() || sameFolder(previousFolder_, targetFolder_)) return true;
    return copyProfile(previousFolder_, targetFolder_, u"Client") &&
           copyProfile(previousFolder_, targetFolder_, u"Server");
}

bool InstallWorker::unpackPackages() const {
    WCHAR module[260] = {};
    // The archives lie in the bin folder beside the running installer; if that folder cannot be
    // read, unpacking fails.
    if (getModuleFolder(module, 260) != 0) return false;
    const Text archives = Text(module) + u"\\bin";
    for (const char16_t* package : packagesToUnpack(programType_, mask_)) {
        // Returning true on a stop lets installStart see the flag and end the run as stopped, not
        // failed.
        if (stopRequested_.load()) return true;
        if (!extractPackage(archives.c_str(), stagingFolder_.c_str(), package)) return false;
    }
    return true;
}

bool InstallWorker::installStart() {
    OutputDebugStringW(u"[BEGIN] InstallWorker::installStart()");
    if (listener_) listener_->onCopyingPreviousData();
    // Cleared at the start of each run, since stopped() reports only the last run.
    stopped_ = false;
    // A failed copy ends the run unless a listener accepts going on without the data; with no
    // listener the run always ends.
    if (!copyPreviousData() && !(listener_ && listener_->onInstallFailed(kFailedCopyingPreviousData))) return false;
    if (stopRequested_.load()) {
        stopped_ = true;
        return false;
    }

    if (listener_) listener_->onUnpackingPackages();
    if (!isFolder(stagingFolder_)) {
        if (listener_) listener_->onInstallFailed(kFailedStagingFolderMissing);
        return false;
    }
    if (!unpackPackages()) {
        if (listener_) listener_->onInstallFailed(kFailedUnpacking);
        return false;
    }
    if (stopRequested_.load()) {
        stopped_ = true;
        return false;
    }

    // Passing this routes the package installer's progress and error reports through the relay
    // methods below; no onInstallFailed is sent from here.
    if (!installer_.installPackage(stagingFolder_.c_str(), targetFolder_.c_str(), programType_, mask_, this))
        return false;
    if (listener_) listener_->onInitializingProgram();
    OutputDebugStringW(u"[END] InstallWorker::installStart()");
    return true;
}

void InstallWorker::onProgressReset(int start, int extent) {
    // Each relay forwards only when a listener is set, so a worker without one runs silently.
    if (listener_) listener_->onProgressReset(start, extent);
}

void InstallWorker::onProgressStep(int ticks) {
    if (listener_) listener_->onProgressStep(ticks);
}

void InstallWorker::onInstallingPrerequisites() {
    if (listener_) listener_->onInstallingPrerequisites();
}

void InstallWorker::onStoppingPreviousPrograms() {
    if (listener_) listener_->onStoppingPreviousPrograms();
}

void InstallWorker::onInstallingPackage(const char16_t* packageName) {
    if (listener_) listener_->onInstallingPackage(packageName);
}

void InstallWorker::onInstallingServices() {
    if (listener_) listener_->onInstallingServices();
}

void InstallWorker::onInstallError(int kind, const char16_t* text, int code) {
    if (listener_) listener_->onInstallError(kind, text, code);
}

}  // namespace Zorv
