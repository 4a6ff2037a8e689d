#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantu::msi {

// What the installer engine needs of the simulated Windows host: path mapping, registry and fault settings.
// Paths and names are UTF-8; registry roots use the Registry table's numbering (0 HKCR, 1 HKCU, 2 HKLM, 3 HKU).
class MsiHost {
public:
    virtual ~MsiHost() = default;

    // The Linux path of a Windows path ("C:\a\b"); empty when the path is refused.
    virtual std::string mapPath(const std::string& windowsPath) = 0;
    // A name folded the way Windows compares file names without regard to case.
    virtual std::string foldName(const std::string& name) = 0;
    // The Windows folder, without trailing backslash ("C:\Windows").
    virtual std::string windowsFolder() = 0;

    // File calls on the Linux paths mapPath gives, done inside the host's drives: never through a link leading out,
    // never on a path resolved a second time. Each answers as its POSIX namesake (-1 and errno). openFile follows
    // a last link inside the drives and never blocks; a file of several links is not opened for writing.
    virtual int openFile(const std::string& path, int flags, mode_t mode) = 0;
    virtual int makeFolder(const std::string& path, mode_t mode) = 0;
    // The name itself (a link is removed or moved as a link).
    virtual int remove(const std::string& path, bool folder) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int changeMode(const std::string& path, mode_t mode) = 0;
    // The status of what the path names (followLast: a last link followed inside the drives, else the name itself).
    virtual int status(const std::string& path, struct stat& st, bool followLast) = 0;
    // The names in a folder, empty when it cannot be listed.
    virtual std::vector<std::string> list(const std::string& folder) = 0;

    virtual bool keyExists(int root, const std::string& key) = 0;
    virtual bool createKey(int root, const std::string& key) = 0;
    virtual bool setValue(int root, const std::string& key, const std::string& name, uint32_t type,
                          const std::vector<uint8_t>& data) = 0;
    virtual std::optional<std::vector<uint8_t>> queryValue(int root, const std::string& key, const std::string& name,
                                                           uint32_t* type) = 0;
    virtual bool deleteValue(int root, const std::string& key, const std::string& name) = 0;
    // Deletes the key when it has neither values nor sub-keys.
    virtual bool deleteKeyIfEmpty(int root, const std::string& key) = 0;
    virtual bool deleteKeyTree(int root, const std::string& key) = 0;
    // Runs `changes`, which make registry calls of this host and nothing else, as one change of the registry: the
    // other processes see all of it once it returns true and none of it when it returns false, and nothing in
    // between. A host without batches makes each call at once.
    virtual bool registryBatch(const std::function<bool()>& changes) { return changes(); }

    // The result code the host's fault settings give to installing the named package (the .msi file name without
    // extension), or 0 when it installs normally.
    virtual uint32_t installFault(const std::string& packageName) = 0;
    // The same for removing the installed product of that name; 0 when it is removed normally.
    virtual uint32_t removeFault(const std::string& productName) = 0;
};

// The host named by VANTU_HOST.
std::unique_ptr<MsiHost> makeHost();

}  // namespace vantu::msi
