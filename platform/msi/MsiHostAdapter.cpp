// MsiHost over the simulated Windows host: its path mapping, its registry (through the Win32 calls, so the
// host's registry faults apply) and its fault settings.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/PathMap.h"
#include "platform/host/RegistryStore.h"
#include "platform/host/Utf.h"
#include "platform/msi/MsiHost.h"
#include "platform/win/FileSupport.h"
#include "platform/win/Registry.h"
#include "platform/win/SysInfoApi.h"

namespace vantu::msi {

namespace {

using host::fromUtf8;

// Maps the Registry table's root numbering to the predefined keys. Any value other than 0, 1 or 2,
// including a negative one, lands on HKEY_USERS, so roots must be range-checked before they get
// here, as planRegistry does with 0 to 3.
HKEY rootKey(int root) {
    switch (root) {
        case 0:
            return HKEY_CLASSES_ROOT;
        case 1:
            return HKEY_CURRENT_USER;
        case 2:
            return HKEY_LOCAL_MACHINE;
        default:
            return HKEY_USERS;
    }
}

// Holds an opened key for one call's scope. A failed open leaves the handle null, so get() doubles
// as the success test. Copying is deleted so the handle is closed exactly once.
class OpenKey {
public:
    OpenKey(int root, const std::string& key, REGSAM access) {
        if (RegOpenKeyExW(rootKey(root), fromUtf8(key).c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class HostAdapter : public MsiHost {
    // Sets errno and returns -1, so the adapter answers like the POSIX call it stands for. Each
    // file call below uses it when the host has no folder, answering ENOENT as if the path did not
    // exist.
    static int fail(int error) {
        errno = error;
        return -1;
    }

public:
    // Any result of PathMap::toHost other than ERROR_SUCCESS gives an empty string, which callers
    // read as the host refusing the path.
    std::string mapPath(const std::string& windowsPath) override {
        std::string out;
        return host::PathMap::toHost(fromUtf8(windowsPath), out) == ERROR_SUCCESS ? out : std::string();
    }

    int openFile(const std::string& path, int flags, mode_t mode) override {
        auto h = host::Host::folder();
        if (!h) return fail(ENOENT);
        DWORD error = ERROR_SUCCESS;
        return win::openDriveFile(*h, path, flags, mode, error);
    }

    int makeFolder(const std::string& path, mode_t mode) override {
        auto h = host::Host::folder();
        return h ? host::inside::makeFolder(*h, path, mode) : fail(ENOENT);
    }

    int remove(const std::string& path, bool folder) override {
        auto h = host::Host::folder();
        return h ? host::inside::remove(*h, path, folder) : fail(ENOENT);
    }

    int rename(const std::string& from, const std::string& to) override {
        auto h = host::Host::folder();
        return h ? host::inside::rename(*h, from, to) : fail(ENOENT);
    }

    int changeMode(const std::string& path, mode_t mode) override {
        auto h = host::Host::folder();
        return h ? host::inside::changeMode(*h, path, mode) : fail(ENOENT);
    }

    int status(const std::string& path, struct stat& st, bool followLast) override {
        auto h = host::Host::folder();
        return h ? host::inside::status(*h, path, st, followLast) : fail(ENOENT);
    }

    std::vector<std::string> list(const std::string& folder) override {
        std::vector<std::string> out;
        auto h = host::Host::folder();
        // The folder is opened by a confined call. O_DIRECTORY makes a non-folder fail, and
        // O_NONBLOCK keeps the open from waiting. On success fdopendir takes over the descriptor
        // and closedir closes it, so the descriptor is closed by hand only when fdopendir failed.
        const int fd = h ? host::inside::open(*h, folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK) : -1;
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (dir == nullptr) {
            if (fd >= 0) ::close(fd);
            return out;
        }
        while (dirent* e = ::readdir(dir)) {
            const std::string_view name(e->d_name);
            // Skips "." and "..", so callers record only real entries when they fold names into a
            // folder's listing.
            if (name != "." && name != "..") out.emplace_back(name);
        }
        ::closedir(dir);
        return out;
    }

    // Folds in UTF-16 because host::foldCase works on wide text, then converts back to UTF-8.
    std::string foldName(const std::string& name) override { return host::toUtf8(host::foldCase(fromUtf8(name))); }

    std::string windowsFolder() override {
        WCHAR buf[MAX_PATH] = {};
        const UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
        // GetWindowsDirectoryW returns 0 on failure, or the needed size when MAX_PATH is too
        // small. In either case the folder is built from the main drive letter: drive 'C' gives
        // "C:\Windows".
        if (n == 0 || n >= MAX_PATH) return std::string(1, host::PathMap::mainDrive()) + ":\\Windows";
        return host::toUtf8(std::u16string_view(buf, n));
    }

    bool keyExists(int root, const std::string& key) override {
        // Opens the key for query only. Any failure, whether a missing key, denied access or an
        // injected registry fault, reads as the key being absent.
        return OpenKey(root, key, KEY_QUERY_VALUE).get() != nullptr;
    }

    // RegCreateKeyExW also opens a key that already exists, so this succeeds in that case too. The
    // handle is closed at once because only the key's existence matters to callers.
    bool createKey(int root, const std::string& key) override {
        HKEY k = nullptr;
        if (RegCreateKeyExW(rootKey(root), fromUtf8(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }

    bool setValue(int root, const std::string& key, const std::string& name, uint32_t type,
                  const std::vector<uint8_t>& data) override {
        OpenKey k(root, key, KEY_SET_VALUE);
        return k.get() && RegSetValueExW(k.get(), fromUtf8(name).c_str(), 0, type, data.data(),
                                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }

    std::optional<std::vector<uint8_t>> queryValue(int root, const std::string& key, const std::string& name,
                                                   uint32_t* type) override {
        OpenKey k(root, key, KEY_QUERY_VALUE);
        if (!k.get()) return std::nullopt;
        const std::u16string wname = fromUtf8(name);
        DWORD size = 0, t = 0;
        // The first call passes no buffer and only learns the size and type. The second call reads
        // the data, and the vector is then trimmed to the size that call reports. An empty value
        // gives an empty vector rather than nullopt, and *type is written only on success.
        if (RegQueryValueExW(k.get(), wname.c_str(), nullptr, &t, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        std::vector<uint8_t> data(size);
        if (RegQueryValueExW(k.get(), wname.c_str(), nullptr, &t, data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        data.resize(size);
        if (type) *type = t;
        return data;
    }

    bool deleteValue(int root, const std::string& key, const std::string& name) override {
        OpenKey k(root, key, KEY_SET_VALUE);
        return k.get() && RegDeleteValueW(k.get(), fromUtf8(name).c_str()) == ERROR_SUCCESS;
    }

    bool deleteKeyIfEmpty(int root, const std::string& key) override {
        {
            // The inner scope closes this handle before RegDeleteKeyW runs. A key with sub-keys or
            // values, or one whose counts cannot be read, is kept and false is returned.
            OpenKey k(root, key, KEY_READ);
            if (!k.get()) return false;
            DWORD subKeys = 0, values = 0;
            if (RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                 nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
                subKeys != 0 || values != 0)
                return false;
        }
        return RegDeleteKeyW(rootKey(root), fromUtf8(key).c_str()) == ERROR_SUCCESS;
    }

    bool deleteKeyTree(int root, const std::string& key) override {
        // SHDeleteKeyW removes the key together with all its sub-keys and values.
        return SHDeleteKeyW(rootKey(root), fromUtf8(key).c_str()) == ERROR_SUCCESS;
    }

    bool registryBatch(const std::function<bool()>& changes) override {
        // The batch exists before `changes` runs, so every registry call it makes is gathered.
        // Because of the &&, commit is reached only when `changes` returns true.
        host::RegistryStore::Batch batch;
        return changes() && batch.commit() == ERROR_SUCCESS;
    }

    // [faults] msi_fail = <package name> <result code>, one entry per package.
    uint32_t installFault(const std::string& packageName) override { return fault("msi_fail", packageName); }

    // [faults] msi_remove_fail = <product name> <result code>.
    uint32_t removeFault(const std::string& productName) override { return fault("msi_remove_fail", productName); }

private:
    // Splits each entry at its last space or tab, so a name may itself hold spaces: "My App 1603"
    // gives the name "My App" and the code 1603. Trailing blanks are trimmed from the name, names
    // are compared ignoring ASCII case, and the first match wins. Entries without a blank are
    // skipped, and missing settings give 0. A code that is not a number parses as 0, which means a
    // normal install.
    static uint32_t fault(const char* key, const std::string& packageName) {
        const auto settings = host::HostSettings::current();
        if (!settings) return 0;
        for (const std::string& entry : settings->getAll("faults", key)) {
            const size_t space = entry.find_last_of(" \t");
            if (space == std::string::npos) continue;
            std::string name = entry.substr(0, space);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
            if (host::equalsAsciiNoCase(name, packageName))
                return static_cast<uint32_t>(std::strtoul(entry.c_str() + space + 1, nullptr, 10));
        }
        return 0;
    }
};

}  // namespace

// HostAdapter has no fields, so each of its calls reads the host's folder and settings afresh.
std::unique_ptr<MsiHost> makeHost() { return std::make_unique<HostAdapter>(); }

}  // namespace vantu::msi
