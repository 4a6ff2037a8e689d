/*
 * Implements the engine calls that work from its record of an installed product: checking a
 * product code's form, asking whether a record exists, reading a package's product code, and
 * removing a product. Each call builds a fresh Impl over the host and callback, so log, progress
 * and folder state last for that call only. Removal reads the record, deletes its registry values,
 * Uninstall entry and keys in one batch, then its files and folders, then the record file itself,
 * sending progress and action messages as it goes.
 */
#include "platform/msi/MsiEngine.h"

#include <cctype>
#include <cstdlib>

#include "platform/msi/MsiEngineImpl.h"
#include "platform/msi/MsiPackage.h"

namespace vantu::msi {

MsiEngine::MsiEngine(MsiHost& host, UiCallback ui, LogSettings log, std::string caller)
    : host_(host), ui_(std::move(ui)), log_(std::move(log)), caller_(std::move(caller)) {}

// Accepts only the braced form: 38 characters, with dashes at offsets 9, 14, 19 and 24 and hex
// digits of either case everywhere else.
bool MsiEngine::isProductCode(const std::string& code) {
    if (code.size() != 38 || code.front() != '{' || code.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const char c = code[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool MsiEngine::isInstalled(const std::string& productCode) {
    if (!isProductCode(productCode)) return false;
    Impl impl(host_, ui_);
    return impl.readRecord(productCode).has_value();
}

// Empty when the host refuses the path or the package cannot be opened. The code is upper-cased so
// that it matches the record's file name and Uninstall key.
std::string MsiEngine::productCodeOf(const std::string& packagePath) {
    const std::string linux = host_.mapPath(packagePath);
    std::string error;
    const auto package = linux.empty() ? nullptr : MsiPackage::open(linux, error);
    return package ? upper(package->property("ProductCode")) : std::string();
}

uint32_t MsiEngine::remove(const std::string& productCode) {
    Impl impl(host_, ui_);
    // A log file is opened only when both a mode and a path were set.
    if (log_.mode != 0 && !log_.path.empty())
        impl.openLog(log_.path, log_.append, (log_.mode & kLogModeVerbose) != 0, caller_);
    MsiLog& log = impl.log;
    log.engine("******* Product: " + productCode);
    log.engine("******* Action: INSTALLSTATE_ABSENT");
    // The code is validated after the header lines, so the log also names a rejected code.
    if (!isProductCode(productCode)) {
        log.error("Error 87. The product code is not valid: " + productCode);
        return kInvalidParameter;
    }
    // Upper-cased so that the record and the Uninstall key are found whatever case the caller
    // used.
    const std::string code = upper(productCode);
    const auto record = impl.readRecord(code);
    if (!record) {
        log.error("Error 1605. This action is only valid for products that are currently installed.");
        return kUnknownProduct;
    }
    const auto info = [&](const char* k) {
        const auto it = record->info.find(k);
        return it == record->info.end() ? std::string() : it->second;
    };
    // A record without Root falls back to 2; atoi gives 0 for text that is not a number.
    const int root = info("Root").empty() ? 2 : std::atoi(info("Root").c_str());
    // A nonzero fault from the host ends the removal before anything is deleted, and that fault is
    // returned as the result.
    if (const uint32_t fault = host_.removeFault(info("ProductName")); fault != 0) {
        log.error("Error " + std::to_string(fault) + ". The host's fault settings fail the removal of " +
                  info("ProductName") + ".");
        return fault;
    }

    // One kRegistryTicks per value, plus one for unpublishing, plus each file's size. For example,
    // 2 values and files of 100 and 50 bytes give 13200*3+150 = 39750.
    int64_t total = kRegistryTicks * int64_t(record->values.size() + 1);
    for (const auto& f : record->files) total += f.size;
    // Three steps of 1 fill a 3-tick script bar before the second reset starts the real total
    // moving forward.
    impl.reset(3, false, true);
    for (int i = 0; i < 3; ++i) impl.progress("1: 2 2: 1");
    impl.reset(total, false, false);

    impl.actionStart("RemoveRegistryValues", "Removing system registry values");
    impl.actionInfo(kRegistryTicks, true);
    // The product's values, its entry and the keys it created go in one change of the registry.
    host_.registryBatch([&] {
        for (const auto& v : record->values) host_.deleteValue(v.root, v.key, v.name);
        host_.deleteKeyTree(root, kUninstallKey + code);
        // Keys are deleted in the reverse of their recorded order, and only when left empty.
        for (auto it = record->keys.rbegin(); it != record->keys.rend(); ++it)
            host_.deleteKeyIfEmpty(it->root, it->key);
        return true;
    });
    // The log lines and progress steps follow the batch, one per value.
    for (const auto& v : record->values) {
        log.engine("Executing op: RegRemoveValue(Name=" + v.name + ",Key=" + v.key + ")");
        impl.step(kRegistryTicks);
    }
    log.actionEnd("RemoveRegistryValues", 1);

    impl.actionStart("RemoveFiles", "Removing files");
    impl.actionInfo(1, false);
    // Results of file removal are not checked; a path the host refuses is skipped but is still
    // logged and counted.
    for (const auto& f : record->files) {
        const std::string linux = impl.mapFile(f.path);
        if (!linux.empty()) host_.remove(linux, false);
        log.engine("Executing op: FileRemove(File=" + f.path + ")");
        impl.step(f.size);
    }
    // Reversing the parents-first order removes each child folder before its parent.
    for (auto it = record->folders.rbegin(); it != record->folders.rend(); ++it) {
        const std::string linux = host_.mapPath(*it);
        if (!linux.empty()) host_.remove(linux, true);
    }
    log.actionEnd("RemoveFiles", 1);

    impl.actionStart("UnpublishProduct", "Unregistering product");
    // Deleting the record is what makes isInstalled report false afterwards.
    const std::string recordFile = host_.mapPath(impl.recordPath(code));
    if (!recordFile.empty()) host_.remove(recordFile, false);
    impl.step(kRegistryTicks);
    log.actionEnd("UnpublishProduct", 1);

    log.engine("Product: " + info("ProductName") + " -- Removal completed successfully.");
    log.error("Windows Installer removed the product. Product Name: " + info("ProductName") +
              ". Product Version: " + info("ProductVersion") + ". Removal success or error status: 0.");
    return kSuccess;
}

}  // namespace vantu::msi
