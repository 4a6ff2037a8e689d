#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/HostFiles.h"
#include "platform/msi/MsiCommandLine.h"
#include "platform/msi/MsiEngineImpl.h"
#include "platform/msi/MsiPackage.h"

namespace vantu::msi {

// One installation, phase by phase. The package's tables are read into a plan (its folders, files and registry
// values) and let go of; the script then carries the plan out, and a failure rolls back what it did so far.
struct MsiEngine::Installation {
    // A folder of the plan: a component's Windows folder, and the host's record of it once a file is placed there.
    struct PlannedFolder {
        std::string win;  // with a trailing backslash
        Impl::Folder* host = nullptr;
    };
    // A file of the plan. Its Windows path is its folder's and its name; its Linux path is its folder's and its
    // name on disk, the same name unless the folder holds it in another case, kept in otherNames then (or the
    // whole Linux path, for a path the host maps on its own).
    static constexpr uint32_t kSameName = UINT32_MAX, kWholePath = 0x80000000;
    struct PlannedFile {
        std::string name;  // the long name the package gives
        uint32_t folder = 0;
        uint32_t other = kSameName;
        int64_t size = 0;
        bool fresh = false;  // no file was there when the folder was listed
    };
    struct PlannedValue {
        int root;
        std::string key, name;
        bool keyOnly;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    // What the script did, undone by a rollback.
    struct Undo {
        struct File {
            uint32_t file;       // of the plan
            std::string backup;  // where the file it replaced waits, or empty
        };
        std::vector<File> files;
        std::vector<std::string> folders;  // Linux paths created
        struct Value {
            int root;
            std::string key, name;
            std::optional<std::vector<uint8_t>> previous;
            uint32_t previousType = 0;
        };
        std::vector<Value> values;
        std::vector<Record::Key> keys;
    };

    MsiEngine& engine;
    MsiHost& host;
    Impl impl;
    MsiLog& log;
    const std::string& packagePath;
    const std::string& commandLine;
    uint32_t result = kSuccess;

    // The package and what it says of itself.
    std::optional<std::map<std::string, std::string>> parsed;
    std::unique_ptr<MsiPackage> package;
    std::map<std::string, std::string> props;
    std::string rootDrive, code, productName, version, language, manufacturer, packageName;
    std::optional<Record> existing;

    // The plan.
    std::vector<PlannedFolder> folders;
    std::vector<std::string> keys;  // of each file: its File key, its name in the cabinets
    std::vector<PlannedFile> files;
    std::vector<std::string> otherNames;
    std::vector<PlannedValue> values;
    int defaultRoot = 1;  // of registry values and the product's entry: HKLM for a package for all users
    int64_t fileBytes = 0;
    // Lookups used while the plan is made, let go of with the package's tables.
    std::map<std::string, const MsiPackage::Directory*> dirRows;
    std::map<std::string, std::string> dirPaths;  // Directory -> Windows folder, of those resolved
    std::unordered_map<std::string, uint32_t> componentFolders;
    std::unordered_map<std::string_view, uint32_t> fileIndex;  // made when a registry text names a file

    // The script.
    Undo undo;
    std::string staging;       // the engine's folder for files that replace others, removed at the end
    std::vector<bool> staged;  // of each file: unpacked into the staging folder
    bool defaultMode = true;   // new files get 0644 without a change of mode
    std::string moveError;     // a staged file that could not be moved into place
    std::vector<std::string> createdFolders;
    std::vector<Record::Key> createdKeys;
    Record record;

    Installation(MsiEngine& e, const std::string& path, const std::string& line)
        : engine(e), host(e.host_), impl(e.host_, e.ui_), log(impl.log), packagePath(path), commandLine(line) {}
    ~Installation() {
        if (!staging.empty()) impl.removeTree(staging);
    }

    uint32_t run() {
        openLog();
        if (openPackage() && checkProduct() && planFiles() && planRegistry()) {
            startScript();
            if (createFolders() && installFiles() && writeRegistryValues()) registerProduct();
        }
        return result;
    }

    std::string winPath(const PlannedFile& f) const { return folders[f.folder].win + f.name; }
    std::string linuxPath(const PlannedFile& f) const {
        if (f.other == kSameName) return folders[f.folder].host->linux + "/" + f.name;
        if (f.other & kWholePath) return otherNames[f.other & ~kWholePath];
        return folders[f.folder].host->linux + "/" + otherNames[f.other];
    }

    bool finish(uint32_t code) {
        if (code == kSuccess) {
            log.engine("Product: " + productName + " -- Installation completed successfully.");
        } else {
            log.error("Product: " + productName + " -- Installation failed.");
        }
        log.error("Windows Installer installed the product. Product Name: " + productName + ". Product Version: " +
                  version + ". Product Language: " + language + ". Manufacturer: " + manufacturer +
                  ". Installation success or error status: " + std::to_string(code) + ".");
        log.engine("MainEngineThread is returning " + std::to_string(code));
        log.close();
        result = code;
        return code == kSuccess;
    }
    // A failure before the script: nothing to undo.
    bool fail(uint32_t code, const std::string& text) {
        log.error(text);
        return finish(code);
    }
    // A failure of the script: what it did is rolled back.
    bool abort(uint32_t code, const std::string& text) {
        log.error(text);
        log.actionEnd("InstallExecute", 3);
        rollback();
        return finish(code);
    }

    // The log: the command line's MsiLogFileLocation, else the one enabled for the process.
    void openLog() {
        parsed = parseCommandLine(commandLine);
        const LogSettings& settings = engine.log_;
        std::string logPath = settings.path;
        bool verbose = (settings.mode & kLogModeVerbose) != 0;
        bool logWanted = settings.mode != 0 && !settings.path.empty();
        if (parsed) {
            const auto loc = parsed->find("MsiLogFileLocation");
            if (loc != parsed->end() && !loc->second.empty()) logPath = loc->second, logWanted = true;
            const auto mode = parsed->find("MsiLogging");
            if (mode != parsed->end()) {
                if (mode->second.find_first_of("vV") != std::string::npos) verbose = true;
                if (!mode->second.empty() && logPath.empty()) logWanted = false;
            }
        }
        if (logWanted) impl.openLog(logPath, settings.append, verbose, engine.caller_);
        log.engine("******* Product: " + packagePath);
        log.engine("******* Action: ");
        log.engine("******* CommandLine: " + commandLine);
    }

    // The package, its properties (the package's, the host's folders, then the command line's) and its product.
    bool openPackage() {
        if (!parsed) return fail(kInvalidCommandLine, "Error 1639. Invalid command line argument: " + commandLine);
        const std::string linuxPackage = host.mapPath(packagePath);
        std::string error;
        if (linuxPackage.empty() || ::access(linuxPackage.c_str(), R_OK) != 0) {
            log.error("Note: 1: 2203 2: " + packagePath + " 3: -2147287038");
            return fail(kPackageOpenFailed,
                        "Error 1619. This installation package could not be opened. Verify that the package exists "
                        "and that you can access it.");
        }
        package = MsiPackage::open(linuxPackage, error);
        if (!package) {
            log.error("Note: 1: 2203 2: " + packagePath + " 3: -2147286960");
            return fail(kPackageInvalid, "Error 1620. This installation package could not be opened: " + error);
        }

        props = package->properties();
        const std::string windows = withSlash(host.windowsFolder());
        rootDrive = windows.substr(0, 3);
        props["ROOTDRIVE"] = rootDrive;
        props["WindowsFolder"] = windows;
        props["SystemFolder"] = windows + "System32\\";
        props["ProgramFilesFolder"] = rootDrive + "Program Files\\";
        props["CommonFilesFolder"] = rootDrive + "Program Files\\Common Files\\";
        props["TempFolder"] = windows + "Temp\\";
        for (const auto& [k, v] : *parsed) props[k] = v;
        if (props["TARGETDIR"].empty()) props["TARGETDIR"] = rootDrive;
        props["TARGETDIR"] = withSlash(props["TARGETDIR"]);
        props["SourceDir"] = withSlash(packagePath.substr(0, packagePath.rfind('\\') + 1));

        code = upper(package->property("ProductCode"));
        productName = package->property("ProductName");
        version = package->property("ProductVersion");
        language = package->property("ProductLanguage");
        manufacturer = package->property("Manufacturer");
        packageName = packagePath.substr(packagePath.rfind('\\') + 1);
        if (packageName.size() > 4 && iequals(packageName.substr(packageName.size() - 4), ".msi"))
            packageName.resize(packageName.size() - 4);
        return true;
    }

    bool checkProduct() {
        if (!isProductCode(code)) return fail(kPackageInvalid, "Error 1620. The package's ProductCode is not valid.");
        existing = impl.readRecord(code);
        if (existing && existing->info.count("PackageCode") &&
            existing->info.at("PackageCode") != package->packageCode())
            return fail(kProductVersion,
                        "Error 1638. Another version of this product is already installed. Installation "
                        "of this version cannot continue.");
        return true;
    }

    // The Windows folder of a Directory row (with a trailing backslash); nullopt when it is not valid.
    std::optional<std::string> resolve(const std::string& id, int depth) {
        if (const auto it = dirPaths.find(id); it != dirPaths.end()) return it->second;
        const auto row = dirRows.find(id);
        if (row == dirRows.end() || depth > 64) return std::nullopt;
        const std::string parent = row->second->parent;
        std::string path;
        if (const auto p = parsed->find(id); p != parsed->end() && !p->second.empty()) {
            path = withSlash(p->second);
        } else if (parent.empty() || parent == id || kStandardFolders.count(id)) {
            const auto prop = props.find(id);
            path = prop != props.end() && !prop->second.empty() ? withSlash(prop->second) : rootDrive;
        } else {
            const auto parentPath = resolve(parent, depth + 1);
            if (!parentPath) return std::nullopt;
            std::string target = row->second->defaultDir.substr(0, row->second->defaultDir.find(':'));
            target = longName(target);
            if (target == ".") {
                path = *parentPath;
            } else {
                if (!isPlainName(target)) return std::nullopt;
                path = *parentPath + target + "\\";
            }
        }
        dirPaths[id] = path;
        return path;
    }

    // Gives a planned file its place on the drives; false when the host refuses it.
    bool place(PlannedFile& f) {
        PlannedFolder& folder = folders[f.folder];
        // Past the path limit, or for a name no folder listing can hold, the host maps the whole path.
        if (folder.win.size() <= 3 || !Impl::plainComponent(f.name) || folder.win.size() + f.name.size() >= kMaxPath) {
            const std::string linux = host.mapPath(winPath(f));
            if (linux.empty()) return false;
            f.other = uint32_t(otherNames.size()) | kWholePath;
            otherNames.push_back(linux);
            return true;
        }
        if (!folder.host) folder.host = &impl.folder(folder.win.substr(0, folder.win.size() - 1));
        Impl::Folder& at = *folder.host;
        if (at.linux.empty()) return false;
        if (at.exists && !at.listed) {
            for (const auto& name : host.list(at.linux)) at.names.emplace(host.foldName(name), name);
            at.listed = true;
        }
        const auto [entry, inserted] = at.names.emplace(host.foldName(f.name), f.name);
        f.fresh = inserted;
        if (entry->second != f.name) {
            f.other = uint32_t(otherNames.size());
            otherNames.push_back(entry->second);
        }
        return true;
    }

    // CostFinalize: the components' folders and every file's place.
    bool planFiles() {
        for (const auto& d : package->directories()) dirRows[d.id] = &d;
        log.actionStart("CostFinalize");
        std::map<std::string, uint32_t> folderIndex;  // by Windows folder
        std::string error;
        const bool components = package->eachComponent([&](const MsiPackage::Component& c) {
            const auto dir = resolve(c.directory, 0);
            if (!dir) {
                error = "Error 2727. The directory entry '" + c.directory + "' is not valid.";
                return false;
            }
            const auto [at, added] = folderIndex.emplace(*dir, uint32_t(folders.size()));
            if (added) folders.push_back({*dir, nullptr});
            componentFolders[c.id] = at->second;
            return true;
        });
        if (!components) return fail(kInstallFailure, error);

        // Most packages announce their number of files in their media.
        const size_t expected = std::min<size_t>(package->fileCountHint(), size_t(1) << 20);
        keys.reserve(expected);
        files.reserve(expected);
        const bool placed = package->eachFile([&](const MsiPackage::File& row) {
            const auto folder = componentFolders.find(row.component);
            PlannedFile f{longName(row.fileName), 0, kSameName, std::max<int64_t>(row.size, 0), false};
            if (folder == componentFolders.end() || !isPlainName(f.name) || !MsiPackage::isIdentifier(row.key)) {
                error = "Error 2228. The File table entry '" + row.key + "' is not valid.";
                return false;
            }
            f.folder = folder->second;
            if (!place(f)) {
                error = "Error 1310. Error writing to file: " + winPath(f) + ".";
                return false;
            }
            fileBytes += f.size;
            keys.push_back(row.key);
            files.push_back(std::move(f));
            return true;
        });
        if (!placed) return fail(kInstallFailure, error);
        impl.forgetNames();
        for (const auto& [k, v] : dirPaths) props[k] = v;
        log.actionEnd("CostFinalize", 1);
        return true;
    }

    // Formatted text of the Registry table: [Property], [#FileKey], [!FileKey], [$Component], [~], [\x].
    std::string format(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '[') {
                out += text[i];
                continue;
            }
            const size_t close = text.find(']', i + 1);
            if (close == std::string::npos) {
                out += text.substr(i);
                break;
            }
            const std::string inner = text.substr(i + 1, close - i - 1);
            i = close;
            if (inner == "~") {
                out += '\0';
            } else if (inner.size() == 2 && inner[0] == '\\') {
                out += inner[1];
            } else if (!inner.empty() && (inner[0] == '#' || inner[0] == '!')) {
                if (fileIndex.empty())
                    for (uint32_t k = 0; k < keys.size(); ++k) fileIndex[keys[k]] = k;
                const auto it = fileIndex.find(std::string_view(inner).substr(1));
                if (it != fileIndex.end()) out += winPath(files[it->second]);
            } else if (!inner.empty() && inner[0] == '$') {
                const auto it = componentFolders.find(inner.substr(1));
                if (it != componentFolders.end()) out += folders[it->second].win;
            } else if (!inner.empty() && inner[0] == '%') {
                // Environment variables of the Windows host are not simulated.
            } else {
                const auto it = props.find(inner);
                if (it != props.end()) out += it->second;
            }
        }
        return out;
    }

    // The type and data of a Registry table value: "#x" binary, "#%" expandable text, "#" a number, "##" text
    // beginning with '#', text holding "[~]" several texts, else text.
    void setData(PlannedValue& v, const std::string& raw) {
        if (raw.rfind("#x", 0) == 0 || raw.rfind("#X", 0) == 0) {
            v.type = kRegBinary;
            std::string hex = format(raw.substr(2));
            if (hex.size() % 2) hex.insert(0, "0");
            for (size_t i = 0; i < hex.size(); i += 2)
                v.data.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        } else if (raw.rfind("#%", 0) == 0) {
            v.type = kRegExpandSz;
            v.data = stringData(format(raw.substr(2)));
        } else if (raw.rfind("##", 0) == 0) {
            v.data = stringData(format(raw.substr(1)));
        } else if (raw.rfind("#", 0) == 0) {
            v.type = kRegDword;
            const std::string number = format(raw.substr(1));
            v.data = dwordData(uint32_t(std::strtol(number.c_str(), nullptr, 10)));
        } else {
            const std::string text = format(raw);
            if (text.find('\0') != std::string::npos) {
                v.type = kRegMultiSz;
                std::string s = text;
                while (!s.empty() && s.front() == '\0') s.erase(0, 1);
                while (!s.empty() && s.back() == '\0') s.pop_back();
                size_t start = 0;
                while (true) {
                    const size_t z = s.find('\0', start);
                    appendUtf16(v.data, s.substr(start, z == std::string::npos ? std::string::npos : z - start));
                    v.data.push_back(0), v.data.push_back(0);
                    if (z == std::string::npos) break;
                    start = z + 1;
                }
                v.data.push_back(0), v.data.push_back(0);
            } else {
                v.data = stringData(text);
            }
        }
    }

    // Registry writes, formatted now that every folder and file is known; then the package's tables go.
    bool planRegistry() {
        defaultRoot = props["ALLUSERS"].empty() ? 1 : 2;
        values.reserve(package->registry().size());
        for (const auto& r : package->registry()) {
            const int root = r.root == -1 ? defaultRoot : r.root;
            if (root < 0 || root > 3)
                return fail(kInstallFailure, "Error 2715. The Registry table entry '" + r.id + "' is not valid.");
            PlannedValue v{root, format(r.key), {}, false, kRegSz, {}};
            const std::string name = r.name ? format(*r.name) : std::string();
            if (!r.value && (name.empty() || name == "+" || name == "-" || name == "*")) {
                v.keyOnly = true;
                values.push_back(std::move(v));
                continue;
            }
            v.name = name;
            setData(v, r.value.value_or(""));
            values.push_back(std::move(v));
        }
        dirRows = {};
        componentFolders = {};
        fileIndex = {};
        package->releaseTables();
        return true;
    }

    // The script: its generation, then its execution.
    void startScript() {
        const int64_t total = fileBytes + int64_t(values.size()) * kRegistryTicks + kRegistryTicks;
        impl.reset(4, false, true);
        for (int i = 0; i < 4; ++i) impl.progress("1: 2 2: 1");
        impl.reset(total, false, false);
        impl.done = 0;
        record.info = {{"ProductCode", code},
                       {"PackageCode", package->packageCode()},
                       {"ProductName", productName},
                       {"ProductVersion", version},
                       {"Package", packageName}};
        if (existing) record = std::move(*existing), record.info["Package"] = packageName;
        existing.reset();
    }

    // Creates the Windows folder and its missing parents; the ones created are appended (parents first).
    bool createFolder(const std::string& winFolder, std::string& error) {
        std::string path = winFolder;
        while (!path.empty() && path.back() == '\\') path.pop_back();
        Impl::Folder& f = impl.folder(path);
        if (f.linux.empty()) {
            error = "folder refused by the host: " + path;
            return false;
        }
        if (f.exists) {
            if (f.isDir) return true;
            error = "not a folder: " + path;
            return false;
        }
        const size_t cut = path.rfind('\\');
        if (cut != std::string::npos && cut > 2 && !createFolder(path.substr(0, cut), error)) return false;
        if (host.makeFolder(f.linux, 0755) != 0 && errno != EEXIST) {
            error = "cannot create folder " + path;
            return false;
        }
        // A folder made here holds only the names planned for it.
        f.listed = f.exists = true;
        createdFolders.push_back(path);
        undo.folders.push_back(f.linux);
        return true;
    }

    bool createFolders() {
        impl.actionStart("CreateFolders", "Creating folders");
        std::string error;
        for (const auto& f : folders) {
            if (!createFolder(f.win, error)) return abort(kInstallFailure, "Error 1294. " + error);
            log.engine("Executing op: FolderCreate(Folder=" + f.win + ")");
        }
        log.actionEnd("CreateFolders", 1);
        return true;
    }

    // A new file is written in place (a failed installation removes it). One that replaces a file is unpacked into
    // a folder of the engine's own and moved into place once complete, so the old file is never seen half
    // replaced; the file it replaces waits there until the installation has succeeded.
    bool installFiles() {
        impl.actionStart("InstallFiles", "Copying new files");
        impl.actionInfo(1, false);
        if (!files.empty()) {
            const std::string tmpWin = withSlash(host.windowsFolder()) + "Installer\\~" + std::to_string(getpid()) +
                                       "-" + std::to_string(reinterpret_cast<uintptr_t>(&impl) & 0xFFFFFF);
            const std::string tmp = host.mapPath(tmpWin);
            if (tmp.empty() || impl.installerFolder().empty() || host.makeFolder(tmp, 0755) != 0)
                return abort(kInstallFailure, "Error 1305. Error reading from file: " + tmpWin);
            staging = tmp;
            defaultMode = fileCreationMode() == 0644;
            staged.assign(files.size(), false);
            std::string error;
            const bool ok = package->extractFiles(
                keys, [this](size_t i) { return openFile(i); }, [this](size_t i) { return fileWritten(i); }, error);
            if (!moveError.empty()) return abort(kInstallFailure, moveError);
            if (impl.cancelled) return abort(kUserExit, "User cancelled installation.");
            if (!ok)
                return abort(kInstallFailure,
                             "Error 1335. The cabinet file required for this installation is corrupt "
                             "and cannot be used: " +
                                 error);
        }
        if (impl.cancelled) return abort(kUserExit, "User cancelled installation.");
        package.reset();
        log.actionEnd("InstallFiles", 1);
        return true;
    }

    // The descriptor the cabinet reader writes file i to, opened by a confined call: the file itself when new,
    // else one in the staging folder; -1 once the installation is failing or cancelled.
    int openFile(size_t i) {
        if (!moveError.empty() || impl.cancelled) return -1;
        const std::string linux = linuxPath(files[i]);
        struct stat st {};
        if ((files[i].fresh || (host.status(linux, st, false) != 0 && errno == ENOENT)) &&
            linux.find('\\') == std::string::npos) {
            const int fd = host.openFile(linux, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                undo.files.push_back({uint32_t(i), {}});
                return fd;
            }
        }
        const int fd = host.openFile(staging + "/" + keys[i], O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) staged[i] = true;
        return fd;
    }

    // File i is complete: a staged one replaces the file in place, then it gets its mode and is reported.
    void fileWritten(size_t i) {
        const PlannedFile& f = files[i];
        const std::string linux = linuxPath(f);
        if (staged[i]) {
            if (!moveError.empty() || impl.cancelled) return;
            const std::string from = staging + "/" + keys[i];
            Undo::File replaced{uint32_t(i), {}};
            struct stat st {};
            if (host.status(linux, st, false) == 0 && S_ISREG(st.st_mode)) {
                replaced.backup = from + ".replaced";
                if (host.rename(linux, replaced.backup) != 0) replaced.backup.clear();
            }
            if (host.rename(from, linux) != 0 && !copyInside(host, from, linux)) {
                if (!replaced.backup.empty()) host.rename(replaced.backup, linux);
                moveError = "Error 1310. Error writing to file: " + winPath(f) + ".";
                return;
            }
            undo.files.push_back(std::move(replaced));
        }
        const bool executable = isExecutable(f.name);
        if (executable || !defaultMode || staged[i]) host.changeMode(linux, executable ? 0755 : 0644);
        if (log.verbose())
            log.engine("Executing op: FileCopy(SourceName=" + keys[i] + ",DestName=" + winPath(f) +
                       ",FileSize=" + std::to_string(f.size) + ")");
        if (engine.ui_) impl.send(kMessageActionData, "File: " + winPath(f) + ",  Size: " + std::to_string(f.size));
        impl.step(f.size);
    }

    // Creates a key with its missing parents; the keys created are appended to `created`, parents first.
    bool ensureKey(int root, const std::string& key, std::vector<Record::Key>& created) {
        if (host.keyExists(root, key)) return true;
        for (size_t cut = key.find('\\');; cut = key.find('\\', cut + 1)) {
            const std::string part = key.substr(0, cut);
            if (!host.keyExists(root, part)) {
                if (!host.createKey(root, part)) return false;
                created.push_back({root, part});
            }
            if (cut == std::string::npos) return true;
        }
    }

    // Keys the script created: recorded for the product and undone by a rollback.
    void keysCreated(const std::vector<Record::Key>& created) {
        createdKeys.insert(createdKeys.end(), created.begin(), created.end());
        undo.keys.insert(undo.keys.end(), created.begin(), created.end());
    }

    bool writeRegistryValues() {
        impl.actionStart("WriteRegistryValues", "Writing system registry values");
        impl.actionInfo(kRegistryTicks, true);
        // Every value in one change of the registry: a failure writes none of them.
        std::vector<Record::Key> created;
        std::vector<Undo::Value> written;
        size_t done = 0;
        std::string error;
        const bool ok = host.registryBatch([&] {
            for (; done < values.size(); ++done) {
                const PlannedValue& v = values[done];
                if (!ensureKey(v.root, v.key, created)) {
                    error = "Error 1402. Could not open key: " + v.key + ".";
                    return false;
                }
                if (v.keyOnly) continue;
                Undo::Value u{v.root, v.key, v.name, {}, 0};
                u.previous = host.queryValue(v.root, v.key, v.name, &u.previousType);
                if (!host.setValue(v.root, v.key, v.name, v.type, v.data)) {
                    error = "Error 1406. Could not write value " + v.name + " to key " + v.key + ".";
                    return false;
                }
                written.push_back(std::move(u));
            }
            return true;
        });
        if (ok) {
            keysCreated(created);
            for (auto& u : written) undo.values.push_back(std::move(u));
        } else if (error.empty()) {
            error = "Error 1406. Could not write the registry values.";
        }
        // Each value's operation and progress, up to a failure.
        for (size_t i = 0; i < done; ++i) {
            if (!values[i].keyOnly)
                log.engine("Executing op: RegAddValue(Name=" + values[i].name + ",Key=" + values[i].key + ")");
            impl.step(kRegistryTicks);
            if (impl.cancelled) return abort(kUserExit, "User cancelled installation.");
        }
        if (!ok) return abort(kInstallFailure, error);
        log.actionEnd("WriteRegistryValues", 1);
        return true;
    }

    // The values of the product's entry in the installed programs.
    std::vector<std::pair<std::string, std::pair<uint32_t, std::vector<uint8_t>>>> uninstallEntry() {
        int major = 0, minor = 0, build = 0;
        std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &build);
        std::vector<std::pair<std::string, std::pair<uint32_t, std::vector<uint8_t>>>> arp = {
            {"DisplayName", {kRegSz, stringData(productName)}},
            {"DisplayVersion", {kRegSz, stringData(version)}},
            {"Publisher", {kRegSz, stringData(manufacturer)}},
            {"InstallSource", {kRegSz, stringData(props["SourceDir"])}},
            {"InstallDate", {kRegSz, stringData(today())}},
            {"UninstallString", {kRegSz, stringData("MsiExec.exe /X" + code)}},
            {"ModifyPath", {kRegSz, stringData("MsiExec.exe /I" + code)}},
            {"EstimatedSize", {kRegDword, dwordData(uint32_t((fileBytes + 1023) / 1024))}},
            {"Language", {kRegDword, dwordData(uint32_t(std::atoi(language.c_str())))}},
            {"Version",
             {kRegDword, dwordData(uint32_t(major) << 24 | uint32_t(minor & 0xFF) << 16 | uint32_t(build & 0xFFFF))}},
            {"VersionMajor", {kRegDword, dwordData(uint32_t(major))}},
            {"VersionMinor", {kRegDword, dwordData(uint32_t(minor))}},
            {"WindowsInstaller", {kRegDword, dwordData(1)}},
        };
        if (!props["ARPINSTALLLOCATION"].empty())
            arp.push_back({"InstallLocation", {kRegSz, stringData(props["ARPINSTALLLOCATION"])}});
        if (!props["ARPSYSTEMCOMPONENT"].empty()) arp.push_back({"SystemComponent", {kRegDword, dwordData(1)}});
        if (!props["ARPNOMODIFY"].empty()) arp.push_back({"NoModify", {kRegDword, dwordData(1)}});
        if (!props["ARPNOREMOVE"].empty()) arp.push_back({"NoRemove", {kRegDword, dwordData(1)}});
        if (!props["ARPNOREPAIR"].empty()) arp.push_back({"NoRepair", {kRegDword, dwordData(1)}});
        return arp;
    }

    // What this install wrote, merged into the record of an earlier install of the same package.
    void mergeRecord() {
        std::unordered_set<std::string> known;
        known.reserve(record.files.size() + files.size());
        record.files.reserve(record.files.size() + files.size());
        for (const auto& f : record.files) known.insert(upper(f.path));
        for (const auto& f : files) {
            std::string path = winPath(f);
            if (known.insert(upper(path)).second) record.files.push_back({std::move(path), f.size});
        }
        known = {};
        for (const auto& d : createdFolders) record.folders.push_back(d);
        std::set<std::string> knownValues;
        for (const auto& v : record.values)
            knownValues.insert(std::to_string(v.root) + upper(v.key) + "\\" + upper(v.name));
        for (const auto& v : values)
            if (!v.keyOnly && knownValues.insert(std::to_string(v.root) + upper(v.key) + "\\" + upper(v.name)).second)
                record.values.push_back({v.root, v.key, v.name});
        std::set<std::string> knownKeys;
        for (const auto& k : record.keys) knownKeys.insert(std::to_string(k.root) + upper(k.key));
        for (const auto& k : createdKeys)
            if (knownKeys.insert(std::to_string(k.root) + upper(k.key)).second) record.keys.push_back(k);
    }

    // The product's Uninstall entry and the engine's record of what this install wrote, merged with an earlier
    // install of the same package.
    bool registerProduct() {
        // A restart code as fault installs the package and then answers with it, as a package needing a restart
        // does.
        const uint32_t fault = host.installFault(packageName);
        const bool restartFault = fault == 3010 || fault == 1641;
        if (fault != 0 && !restartFault) {
            return abort(fault, "Error " + std::to_string(fault) + ". The host's fault settings fail the package " +
                                    packageName + ".");
        }

        impl.actionStart("RegisterProduct", "Registering product");
        const int productRoot = defaultRoot;
        const std::string uninstall = kUninstallKey + code;
        // The entry replaces an earlier one whole, in one change of the registry.
        const auto entry = uninstallEntry();
        std::vector<Record::Key> created;
        const bool registered = host.registryBatch([&] {
            host.deleteKeyTree(productRoot, uninstall);
            bool ok = ensureKey(productRoot, uninstall, created);
            for (const auto& [name, value] : entry)
                ok = ok && host.setValue(productRoot, uninstall, name, value.first, value.second);
            return ok;
        });
        if (registered) keysCreated(created);
        mergeRecord();

        record.info["Root"] = std::to_string(productRoot);
        if (!registered || !impl.writeRecord(code, record)) {
            host.deleteKeyTree(productRoot, uninstall);
            return abort(kInstallFailure, "Error 1406. Could not register the product " + code + ".");
        }
        impl.step(kRegistryTicks);
        log.actionEnd("RegisterProduct", 1);

        for (const auto& [k, v] : props) log.property(k, v);
        return finish(restartFault ? fault : kSuccess);
    }

    void rollback() {
        log.engine("Executing op: Rollback()");
        impl.reset(impl.done, true, false);
        // The registry as it was, in one change.
        host.registryBatch([&] {
            for (auto it = undo.values.rbegin(); it != undo.values.rend(); ++it) {
                if (it->previous) {
                    host.setValue(it->root, it->key, it->name, it->previousType, *it->previous);
                } else {
                    host.deleteValue(it->root, it->key, it->name);
                }
            }
            for (auto it = undo.keys.rbegin(); it != undo.keys.rend(); ++it) host.deleteKeyIfEmpty(it->root, it->key);
            return true;
        });
        for (size_t i = 0; i < undo.values.size(); ++i) impl.progress("1: 2 2: " + std::to_string(kRegistryTicks));
        for (auto it = undo.files.rbegin(); it != undo.files.rend(); ++it) {
            const std::string path = linuxPath(files[it->file]);
            struct stat st {};
            const int64_t size = host.status(path, st, false) == 0 ? st.st_size : 0;
            host.remove(path, false);
            if (!it->backup.empty()) host.rename(it->backup, path);
            impl.progress("1: 2 2: " + std::to_string(size));
        }
        for (auto it = undo.folders.rbegin(); it != undo.folders.rend(); ++it) host.remove(*it, true);
        undo = {};
    }
};

uint32_t MsiEngine::install(const std::string& packagePath, const std::string& commandLine) {
    return Installation(*this, packagePath, commandLine).run();
}

}  // namespace vantu::msi
