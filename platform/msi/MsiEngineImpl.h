#pragma once
// What the engine's installation and its removal share: the helpers of both, the record of an installed product
// and the engine's state of one run (its log, progress and the folders it has mapped). Only the engine's own files
// include it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/HostFiles.h"
#include "platform/msi/MsiEngine.h"
#include "platform/msi/MsiLog.h"

namespace vantu::msi::engine {

constexpr int kIdCancel = 2;
constexpr size_t kMaxPath = 260;
constexpr uint32_t kLogModeVerbose = 0x1000;
constexpr int kRegistryTicks = 13200;  // progress ticks the Windows Installer gives one registry value

// Registry value types.
constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

inline const std::set<std::string> kStandardFolders = {"ProgramFilesFolder", "CommonFilesFolder", "WindowsFolder",
                                                       "SystemFolder", "TempFolder"};

constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

inline bool iequals(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

inline std::string withSlash(std::string p) {
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

// UTF-8 to UTF-16LE bytes; a malformed sequence becomes U+FFFD.
inline void appendUtf16(std::vector<uint8_t>& out, const std::string& s) {
    auto unit = [&](uint32_t u) {
        out.push_back(uint8_t(u));
        out.push_back(uint8_t(u >> 8));
    };
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            unit(0xFFFD);
            ++i;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

inline std::vector<uint8_t> stringData(const std::string& s) {
    std::vector<uint8_t> d;
    appendUtf16(d, s);
    d.push_back(0);
    d.push_back(0);
    return d;
}

inline std::vector<uint8_t> dwordData(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The long name of a "short|long" file or folder name.
inline std::string longName(const std::string& name) {
    const size_t bar = name.find('|');
    return bar == std::string::npos ? name : name.substr(bar + 1);
}

// A name the package gives to a folder or file must stay one path component.
inline bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:\"<>|?*") == std::string::npos;
}

// Copies a file to another place of the drives (a move the rename cannot make), both through the host's confined
// calls; the copy replaces what the target held.
inline bool copyInside(MsiHost& host, const std::string& from, const std::string& to) {
    const int in = host.openFile(from, O_RDONLY, 0);
    if (in < 0) return false;
    const int out = host.openFile(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = out >= 0 && vantu::host::copyFully(in, out);
    ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (ok) host.remove(from, false);
    return ok;
}

// A file name with a program's extension (".exe" itself included).
inline bool isExecutable(const std::string& name) {
    const std::string u = upper(name);
    for (const char* ext : {".EXE", ".COM", ".BAT", ".CMD"})
        if (u.size() >= 4 && u.compare(u.size() - 4, 4, ext) == 0) return true;
    return false;
}

// Escaping of the record file's tab-separated fields.
inline std::string escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\\')
            o += "\\\\";
        else if (c == '\t')
            o += "\\t";
        else if (c == '\n')
            o += "\\n";
        else if (c == '\r')
            o += "\\r";
        else
            o += c;
    }
    return o;
}

inline std::string unescape(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            o += s[i];
            continue;
        }
        const char c = s[++i];
        o += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return o;
}

inline std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t t = line.find('\t', start);
        out.push_back(unescape(line.substr(start, t == std::string::npos ? std::string::npos : t - start)));
        if (t == std::string::npos) break;
        start = t + 1;
    }
    return out;
}

// What one product installed; kept in "<Windows>\Installer\<ProductCode>.ipi".
struct Record {
    std::map<std::string, std::string> info;  // ProductCode, PackageCode, ProductName, ProductVersion, Package
    struct File {
        std::string path;  // Windows path
        int64_t size = 0;
    };
    std::vector<File> files;
    std::vector<std::string> folders;  // created by the install, parents first
    struct Value {
        int root;
        std::string key, name;
    };
    std::vector<Value> values;
    struct Key {
        int root;
        std::string key;
    };
    std::vector<Key> keys;  // keys the install wrote into, deleted on removal when left empty

    std::string serialize() const {
        std::ostringstream o;
        o << "VantuMsiRecord\t1\n";
        for (const auto& [k, v] : info) o << "P\t" << escape(k) << "\t" << escape(v) << "\n";
        for (const auto& f : files) o << "F\t" << f.size << "\t" << escape(f.path) << "\n";
        for (const auto& d : folders) o << "D\t" << escape(d) << "\n";
        for (const auto& v : values) o << "V\t" << v.root << "\t" << escape(v.key) << "\t" << escape(v.name) << "\n";
        for (const auto& k : keys) o << "K\t" << k.root << "\t" << escape(k.key) << "\n";
        return o.str();
    }

    static std::optional<Record> parse(std::istream& in) {
        Record r;
        std::string line;
        if (!std::getline(in, line) || line != "VantuMsiRecord\t1") return std::nullopt;
        while (std::getline(in, line)) {
            const auto f = splitTabs(line);
            try {
                if (f[0] == "P" && f.size() == 3) {
                    r.info[f[1]] = f[2];
                } else if (f[0] == "F" && f.size() == 3) {
                    r.files.push_back({f[2], std::stoll(f[1])});
                } else if (f[0] == "D" && f.size() == 2) {
                    r.folders.push_back(f[1]);
                } else if (f[0] == "V" && f.size() == 4) {
                    r.values.push_back({std::stoi(f[1]), f[2], f[3]});
                } else if (f[0] == "K" && f.size() == 3) {
                    r.keys.push_back({std::stoi(f[1]), f[2]});
                } else {
                    return std::nullopt;
                }
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        return r;
    }
};

// The mode a newly created file gets (0666 less the process's file mode mask), read without changing the mask.
inline mode_t fileCreationMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0;
}

inline std::string today() {
    const time_t t = time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[48];
    std::snprintf(b, sizeof b, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return b;
}

}  // namespace vantu::msi::engine

namespace vantu::msi {

// The engine's files use the helpers unqualified.
using namespace engine;

struct MsiEngine::Impl {
    MsiHost& host;
    const UiCallback& ui;
    MsiLog log;
    bool cancelled = false;

    // Progress state of the current script.
    int64_t done = 0;

    Impl(MsiHost& h, const UiCallback& u) : host(h), ui(u) {}

    // The folders of a package, by folded Windows path. Each is mapped once, and listed once when it exists, so that
    // a name is matched without regard to case against the listing as the host's path mapping would match it. Below
    // a folder that does not exist yet nothing can match: there a name keeps its case without asking the host, and
    // names that differ only in case are one.
    struct Folder {
        std::string linux;  // empty: refused by the host
        bool exists = false;
        bool isDir = true;
        bool listed = false;
        std::map<std::string, std::string> names;  // folded name -> name on disk, or as first planned
    };
    std::unordered_map<std::string, Folder> folders;

    static bool plainComponent(const std::string& name) {
        bool plain = isPlainName(name);
        for (char c : name) plain = plain && static_cast<unsigned char>(c) >= 0x20;
        return plain;
    }

    // winDir has no trailing backslash.
    Folder& folder(const std::string& winDir) {
        const std::string key = host.foldName(winDir);
        if (const auto it = folders.find(key); it != folders.end()) return it->second;
        Folder f;
        const size_t cut = winDir.rfind('\\');
        Folder* parent = cut != std::string::npos && cut > 2 ? &folder(winDir.substr(0, cut)) : nullptr;
        const std::string name = cut == std::string::npos ? std::string() : winDir.substr(cut + 1);
        if (parent && !parent->linux.empty() && !parent->exists && plainComponent(name) && winDir.size() < kMaxPath) {
            const auto entry = parent->names.emplace(host.foldName(name), name).first;
            f.linux = parent->linux + "/" + entry->second;
        } else {
            f.linux = host.mapPath(winDir);
            struct stat st {};
            f.exists = !f.linux.empty() && host.status(f.linux, st, true) == 0;
            f.isDir = !f.exists || S_ISDIR(st.st_mode);
        }
        return folders.emplace(key, std::move(f)).first->second;
    }

    // fresh (when given) is set when no file of that name existed in the folder, nor was mapped before.
    std::string mapFile(const std::string& winPath, bool* fresh = nullptr) {
        if (fresh) *fresh = false;
        const size_t cut = winPath.rfind('\\');
        const std::string name = cut == std::string::npos ? std::string() : winPath.substr(cut + 1);
        if (cut == std::string::npos || cut <= 2 || !plainComponent(name) || winPath.size() >= kMaxPath)
            return host.mapPath(winPath);
        Folder& f = folder(winPath.substr(0, cut));
        if (f.linux.empty()) return {};
        if (f.exists && !f.listed) {
            for (const auto& name : host.list(f.linux)) f.names.emplace(host.foldName(name), name);
            f.listed = true;
        }
        const auto [entry, inserted] = f.names.emplace(host.foldName(name), name);
        if (fresh) *fresh = inserted;
        return f.linux + "/" + entry->second;
    }

    int send(uint32_t type, const std::string& text) {
        if (!ui) return 0;
        const int answer = ui(type, text);
        if (answer == kIdCancel) cancelled = true;
        return answer;
    }
    void progress(const std::string& text) { send(kMessageProgress, text); }
    void reset(int64_t total, bool backward, bool script) {
        progress("1: 0 2: " + std::to_string(total) + " 3: " + (backward ? "1" : "0") + " 4: " + (script ? "1" : "0"));
    }
    void step(int64_t ticks) {
        done += ticks;
        progress("1: 2 2: " + std::to_string(ticks));
    }
    void actionInfo(int ticksPerItem, bool useData) {
        progress("1: 1 2: " + std::to_string(ticksPerItem) + " 3: " + (useData ? "1" : "0"));
    }
    void actionStart(const std::string& action, const std::string& description) {
        log.actionStart(action);
        char b[48];
        const time_t t = time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        send(kMessageActionStart, "Action " + std::string(b) + ": " + action + ". " + description);
    }

    std::string recordPath(const std::string& code) {
        return withSlash(host.windowsFolder()) + "Installer\\" + upper(code) + ".ipi";
    }

    std::optional<Record> readRecord(const std::string& code) {
        const std::string path = host.mapPath(recordPath(code));
        if (path.empty()) return std::nullopt;
        const int fd = host.openFile(path, O_RDONLY, 0);
        if (fd < 0) return std::nullopt;
        std::string text;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        std::istringstream in(text);
        return Record::parse(in);
    }

    // The engine's own folder, C:\Windows\Installer, made when missing.
    std::string installerFolder() {
        const std::string path = host.mapPath(withSlash(host.windowsFolder()) + "Installer");
        if (path.empty() || (host.makeFolder(path, 0755) != 0 && errno != EEXIST)) return {};
        return path;
    }

    bool writeRecord(const std::string& code, const Record& r) {
        const std::string path = host.mapPath(recordPath(code));
        if (path.empty() || installerFolder().empty()) return false;
        const std::string tmp = path + ".tmp";
        const int fd = host.openFile(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        bool ok = vantu::host::writeFully(fd, r.serialize());
        ok = ::close(fd) == 0 && ok;
        return ok && host.rename(tmp, path) == 0;
    }

    // Opens the log for writing (appended to, or started afresh).
    void openLog(const std::string& windowsPath, bool append, bool verbose, const std::string& caller) {
        const std::string path = host.mapPath(windowsPath);
        if (path.empty()) return;
        log.open(host.openFile(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644), verbose, caller);
    }

    // Removes a folder of the engine's own and what it holds.
    void removeTree(const std::string& path) {
        struct stat st {};
        if (host.status(path, st, false) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            for (const auto& name : host.list(path)) removeTree(path + "/" + name);
            host.remove(path, true);
        } else {
            host.remove(path, false);
        }
    }

    // Lets go of the names kept for matching once every file has its place; a folder is listed again if asked.
    void forgetNames() {
        for (auto& [key, f] : folders) f.names = {}, f.listed = false;
    }
};

}  // namespace vantu::msi
