// vantu-host: creates a simulated Windows host and inspects one (registry, settings, paths, logs).

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/builder/HostBuilder.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/host/RegistryHive.h"
#include "platform/host/Utf.h"
#include "platform/proc/HostProcesses.h"
#include "platform/win/Registry.h"
#include "tools/vantu-host/HostTimeZones.h"

namespace {

using vantu::host::fromUtf8;
using vantu::host::toUtf8;

const char* kUsage = R"(usage: vantu-host [--host DIR] COMMAND ...

  create DIR [--windows 5.1|6.0|6.1|6.2|6.3] [--server] [--drive C] [--extra-drive D=cdrom]...
             [--user NAME] [--build BUILD_DIR] [--bare] [--demo] [--timezone NAME]
      Makes a new host in DIR: drives, Windows version record, registry, system and user folders, the Windows
      time zones with NAME (a Windows zone such as "W. Europe Standard Time"; default "GMT Standard Time") as the
      computer's zone, and the programs under test from the build tree (Install.exe in X:\Setup,
      bin\Uninstall.exe, the stand-in system programs); --demo adds the demo packages, --bare leaves out every
      program.
  show                          the host's folders and log files
  path WINDOWS_PATH             the host file of a Windows path
  winpath HOST_PATH             the Windows path of a host file
  reg query KEY [NAME]          values (and subkeys) of a key such as HKLM\SOFTWARE\VANTU
  reg set KEY NAME TYPE DATA    TYPE: sz, expand_sz, dword, binary (hex bytes), multi_sz (items split at |)
  reg delete KEY [NAME]         a value, or the key with everything below it
  setting SECTION KEY [VALUE]   reads or sets a host setting (settings.ini)
  trace                         prints the debug trace log
  ps                            the host's running programs: pid and Windows path
  end PID... | end --all        ends programs of the host by their recorded pid

The host is --host DIR, else VANTU_HOST.
)";

// Exit code 2 marks a usage error, distinct from 1 for an operation that failed.
int usage() {
    std::cerr << kUsage;
    return 2;
}

bool splitKey(const std::string& text, HKEY& root, std::u16string& subKey) {
    // The root is the text before the first backslash. Without a backslash the whole text is the
    // root and the subkey is empty, so HKLM alone addresses the root key itself.
    auto slash = text.find('\\');
    std::string head = text.substr(0, slash);
    subKey = slash == std::string::npos ? u"" : fromUtf8(text.substr(slash + 1));
    using vantu::host::equalsAsciiNoCase;
    // Roots match ASCII case-insensitively in their short or long form; only these three roots are
    // accepted.
    if (equalsAsciiNoCase(head, "HKLM") || equalsAsciiNoCase(head, "HKEY_LOCAL_MACHINE")) {
        root = HKEY_LOCAL_MACHINE;
    } else if (equalsAsciiNoCase(head, "HKCU") || equalsAsciiNoCase(head, "HKEY_CURRENT_USER")) {
        root = HKEY_CURRENT_USER;
    } else if (equalsAsciiNoCase(head, "HKCR") || equalsAsciiNoCase(head, "HKEY_CLASSES_ROOT")) {
        root = HKEY_CLASSES_ROOT;
    } else {
        std::cerr << "vantu-host: unknown registry root " << head << "\n";
        return false;
    }
    return true;
}

std::string describe(DWORD type, const std::vector<BYTE>& data) {
    // Decodes little-endian UTF-16 starting at byte from; an odd final byte is ignored.
    auto text = [&](size_t from) {
        std::u16string s;
        for (size_t i = from; i + 1 < data.size(); i += 2) s += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        return s;
    };
    // Strings are decoded only when their size is even, and one trailing null is removed. Data of
    // odd size falls through to the hex dump.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
        std::u16string s = text(0);
        if (!s.empty() && s.back() == 0) s.pop_back();
        return (type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ") + toUtf8(s);
    }
    // A DWORD of any size other than four bytes is also shown as hex. For example, bytes 10 00 00
    // 00 give REG_DWORD 0x10 (16).
    if (type == REG_DWORD && data.size() == 4) {
        uint32_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "REG_DWORD 0x%x (%u)", n, n);
        return buffer;
    }
    if (type == REG_MULTI_SZ && data.size() % 2 == 0) {
        std::u16string s = text(0);
        std::string out = "REG_MULTI_SZ";
        size_t start = 0;
        // Each item ends at a null, and the list ends at an empty item or at the end of the data,
        // so a\0b\0\0 gives REG_MULTI_SZ [a] [b].
        while (start < s.size() && s[start] != 0) {
            size_t end = s.find(u'\0', start);
            if (end == std::u16string::npos) end = s.size();
            out += " [" + toUtf8(s.substr(start, end - start)) + "]";
            start = end + 1;
        }
        return out;
    }
    // Every other type or size is shown as the type number followed by each byte as two hex
    // digits.
    std::string out = "type " + std::to_string(type) + " hex:";
    for (BYTE b : data) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, " %02x", b);
        out += buffer;
    }
    return out;
}

int regQuery(const std::string& keyText, const std::string* name) {
    HKEY root;
    std::u16string subKey;
    if (!splitKey(keyText, root, subKey)) return 2;
    HKEY key;
    // A key that cannot be opened prints the error and exits with 1; an unknown root has already
    // exited with 2.
    if (LONG e = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key); e != ERROR_SUCCESS) {
        std::cerr << "vantu-host: cannot open " << keyText << " (error " << e << ")\n";
        return 1;
    }
    int result = 0;
    // Enumeration stops at the first index for which RegEnumValueW does not succeed.
    for (DWORD i = 0;; ++i) {
        WCHAR valueName[16384];
        DWORD nameSize = 16384, type = 0, size = 0;
        // The first call passes no data buffer and only yields the type and the data size, which
        // sizes the buffer for the second call.
        LONG e = RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type, nullptr, &size);
        if (e != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size);
        // The name size is an in-out count that the first call overwrote, so it is reset before
        // the second call.
        nameSize = 16384;
        RegEnumValueW(key, i, valueName, &nameSize, nullptr, &type, data.data(), &size);
        std::string n = toUtf8(valueName);
        // When a name is given, every value is still enumerated, and only those whose name matches
        // without regard to case are printed.
        if (name != nullptr && !vantu::host::equalsNoCase(fromUtf8(*name), valueName)) continue;
        std::cout << "    " << (n.empty() ? "(Default)" : n) << "    " << describe(type, data) << "\n";
    }
    // Subkeys are listed only when the whole key is queried, each as the full key text.
    if (name == nullptr) {
        for (DWORD i = 0;; ++i) {
            WCHAR sub[256];
            DWORD size = 256;
            if (RegEnumKeyExW(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            std::cout << keyText << "\\" << toUtf8(sub) << "\n";
        }
    }
    RegCloseKey(key);
    return result;
}

int regSet(const std::string& keyText, const std::string& name, const std::string& typeText, const std::string& value) {
    HKEY root;
    std::u16string subKey;
    if (!splitKey(keyText, root, subKey)) return 2;
    std::vector<BYTE> data;
    DWORD type;
    // Appends the text as little-endian UTF-16 with a terminating null, the same layout that
    // describe decodes.
    auto appendText = [&](const std::u16string& s) {
        for (char16_t c : s) {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
        }
        data.push_back(0);
        data.push_back(0);
    };
    try {
        if (typeText == "sz" || typeText == "expand_sz") {
            type = typeText == "sz" ? REG_SZ : REG_EXPAND_SZ;
            appendText(fromUtf8(value));
        } else if (typeText == "dword") {
            // Base 0 reads a 0x prefix as hex and a leading 0 as octal, so 0x10 and 16 both store
            // 10 00 00 00. Parse errors throw and are reported as a bad value.
            uint32_t n = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
            type = REG_DWORD;
            data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                    static_cast<BYTE>(n >> 24)};
        } else if (typeText == "binary") {
            type = REG_BINARY;
            std::string hex;
            for (char c : value) {
                // Spaces and commas only separate bytes, so de ad,be ef and deadbeef give the same
                // four bytes.
                if (c != ' ' && c != ',') hex += c;
            }
            if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
            for (size_t i = 0; i < hex.size(); i += 2) {
                size_t used = 0;
                data.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), &used, 16)));
                // Rejects a pair of which stoul reads only one digit, such as 0g; a pair that
                // starts with no hex digit throws on its own.
                if (used != 2) throw std::invalid_argument("not hex");
            }
        } else if (typeText == "multi_sz") {
            type = REG_MULTI_SZ;
            size_t start = 0;
            // The <= bound makes a trailing or lone | add an empty item, and an empty value stores
            // one empty item. For example, a|b stores a\0b\0\0 once the closing null is added.
            while (start <= value.size()) {
                size_t end = value.find('|', start);
                if (end == std::string::npos) end = value.size();
                appendText(fromUtf8(value.substr(start, end - start)));
                start = end + 1;
            }
            data.push_back(0);
            data.push_back(0);
        } else {
            // An unknown type prints the usage and exits with 2.
            return usage();
        }
    } catch (const std::exception&) {
        std::cerr << "vantu-host: bad value " << value << "\n";
        return 2;
    }
    HKEY key;
    // The key is created when it is missing, so set can add keys as well as values.
    LONG e = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (e == ERROR_SUCCESS) {
        std::u16string n = fromUtf8(name);
        e = RegSetValueExW(key, n.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
    }
    if (e != ERROR_SUCCESS) std::cerr << "vantu-host: cannot set the value (error " << e << ")\n";
    return e == ERROR_SUCCESS ? 0 : 1;
}

int regDelete(const std::string& keyText, const std::string* name) {
    HKEY root;
    std::u16string subKey;
    if (!splitKey(keyText, root, subKey)) return 2;
    LONG e;
    if (name == nullptr) {
        // Without a name, the key is removed together with all its subkeys and values.
        e = static_cast<LONG>(SHDeleteKeyW(root, subKey.c_str()));
    } else {
        HKEY key;
        // With a name, only that value is removed and the key stays.
        e = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (e == ERROR_SUCCESS) {
            std::u16string n = fromUtf8(*name);
            e = RegDeleteValueW(key, n.c_str());
            RegCloseKey(key);
        }
    }
    if (e != ERROR_SUCCESS) std::cerr << "vantu-host: cannot delete (error " << e << ")\n";
    return e == ERROR_SUCCESS ? 0 : 1;
}

int create(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    vantu::host::HostOptions options;
    // Programs are included unless --bare is given.
    options.programs = true;
    std::string dir = args[0];
    std::u16string timeZone = u"GMT Standard Time";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the option's value and throws when the option is the last argument; main reports
        // the throw and exits with 1.
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::runtime_error("missing value after " + a);
            return args[++i];
        };
        if (a == "--windows") {
            options.windows = next();
        } else if (a == "--server") {
            options.server = true;
        } else if (a == "--drive") {
            // Only the first character is taken as the drive letter; an empty value throws from
            // at().
            options.mainDrive = next().at(0);
        } else if (a == "--extra-drive") {
            std::string v = next();
            auto eq = v.find('=');
            // D=cdrom gives drive D of kind cdrom; without an = the kind is fixed.
            options.extraDrives.emplace_back(v.at(0), eq == std::string::npos ? "fixed" : v.substr(eq + 1));
        } else if (a == "--user") {
            options.user = next();
        } else if (a == "--build") {
            options.buildDir = next();
        } else if (a == "--bare") {
            options.programs = false;
        } else if (a == "--demo") {
            options.demo = true;
        } else if (a == "--timezone") {
            timeZone = fromUtf8(next());
        } else {
            return usage();
        }
    }
    // A build tree is needed only when programs or demo packages are copied. An explicit --build
    // wins, then VANTU_BUILD_DIR, then the tool's own location.
    if (options.buildDir.empty() && (options.programs || options.demo)) {
        if (const char* env = std::getenv("VANTU_BUILD_DIR")) {
            options.buildDir = env;
        } else {
            // The tool lives in <build>/tools.
            options.buildDir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
        }
    }
    std::error_code ec;
    // A drives folder marks an existing host, and creating a host over it is refused with exit
    // code 1.
    if (std::filesystem::exists(dir + "/drives", ec)) {
        std::cerr << "vantu-host: " << dir << " already holds a host\n";
        return 1;
    }
    vantu::host::HostBuilder::create(dir, options);
    ::setenv("VANTU_HOST", std::filesystem::absolute(dir).c_str(), 1);
    // writeHostTimeZones writes into the host named by VANTU_HOST, so the variable is pointed at
    // the new folder first. An unknown zone leaves the built host in place and exits with 1.
    if (!vantu::tool::writeHostTimeZones(timeZone)) {
        std::cerr << "vantu-host: no Windows time zone is named \"" << toUtf8(timeZone) << "\"\n";
        return 1;
    }
    // On success the absolute host folder is the only output on standard output.
    std::cout << std::filesystem::absolute(dir).string() << "\n";
    return 0;
}

int show() {
    std::string root = vantu::host::Host::requireRoot();
    std::cout << "host        " << root << "\n"
              << "settings    " << vantu::host::Host::settingsPath() << "\n"
              << "drives      " << vantu::host::Host::drivesDir() << "\n"
              << "registry    " << vantu::host::Host::registryDir() << "\n"
              << "trace       " << vantu::host::Host::tracePath() << "\n"
              << "journal     " << vantu::host::Host::journalPath() << "\n"
              << "transcript  " << vantu::host::Host::transcriptPath() << "\n";
    return 0;
}

// The host's running programs, one line each: pid, tab, Windows path of the program.
int listPrograms() {
    const auto root = vantu::host::Host::requireRoot();
    for (const auto& r : vantu::proc::HostProcesses(root).running()) std::cout << r.pid << "\t" << r.image << "\n";
    return 0;
}

// Ends programs of the host, only ever by their recorded pid.
int endPrograms(const std::vector<std::string>& pids) {
    const auto root = vantu::host::Host::requireRoot();
    vantu::proc::HostProcesses processes(root);
    // --all counts only as the sole argument; when mixed with pids it is parsed as a pid and
    // fails.
    const bool all = pids.size() == 1 && pids[0] == "--all";
    std::vector<vantu::proc::ProcessRecord> records;
    if (all) {
        records = processes.running();
    } else {
        for (const std::string& text : pids) {
            int pid = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
            std::optional<vantu::proc::ProcessRecord> r;
            // The whole text must be a decimal pid. Any malformed or unknown pid ends the command
            // with 1 before any program is ended.
            if (ec == std::errc() && end == text.data() + text.size()) r = processes.find(pid);
            if (!r) {
                std::cerr << "vantu-host: no running program of the host has pid " << text << "\n";
                return 1;
            }
            records.push_back(*r);
        }
    }
    int status = 0;
    for (const auto& r : records) {
        // A program that cannot be ended sets status 1, but the remaining programs are still
        // ended.
        if (!processes.terminate(r, 1)) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --host is recognised only before the command, and it becomes an absolute VANTU_HOST for
    // every later step.
    if (args.size() >= 2 && args[0] == "--host") {
        ::setenv("VANTU_HOST", std::filesystem::absolute(args[1]).c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return usage();
    std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        // A command given the wrong number of arguments matches none of these checks and falls
        // through to the usage at the end.
        if (command == "create") return create(rest);
        if (command == "show") return show();
        if (command == "ps" && rest.empty()) return listPrograms();
        if (command == "end" && !rest.empty()) return endPrograms(rest);
        if (command == "trace") {
            vantu::host::Host::requireRoot();
            std::string text;
            // The trace is trace.log in the host's log folder, printed as stored.
            vantu::host::HostDir::current("log", false).read("trace.log", text);
            std::cout << text;
            return 0;
        }
        if (command == "path" && rest.size() == 1) {
            std::string hostPath;
            // A Windows path that maps to no host file prints the returned error code and exits
            // with 1.
            DWORD e = vantu::host::PathMap::toHost(fromUtf8(rest[0]), hostPath);
            if (e != ERROR_SUCCESS) {
                std::cerr << "vantu-host: the path does not map (error " << e << ")\n";
                return 1;
            }
            std::cout << hostPath << "\n";
            return 0;
        }
        if (command == "winpath" && rest.size() == 1) {
            auto windowsPath = vantu::host::PathMap::toWindows(rest[0]);
            if (!windowsPath) {
                std::cerr << "vantu-host: not a file of the host's drives\n";
                return 1;
            }
            std::cout << toUtf8(*windowsPath) << "\n";
            return 0;
        }
        if (command == "reg" && !rest.empty()) {
            if (rest[0] == "query" && (rest.size() == 2 || rest.size() == 3))
                return regQuery(rest[1], rest.size() == 3 ? &rest[2] : nullptr);
            if (rest[0] == "set" && rest.size() == 5) return regSet(rest[1], rest[2], rest[3], rest[4]);
            if (rest[0] == "delete" && (rest.size() == 2 || rest.size() == 3))
                return regDelete(rest[1], rest.size() == 3 ? &rest[2] : nullptr);
            return usage();
        }
        if (command == "setting" && (rest.size() == 2 || rest.size() == 3)) {
            vantu::host::Host::requireRoot();
            if (rest.size() == 2) {
                // A missing setting prints nothing and exits with 1.
                auto v = vantu::host::HostSettings::current()->get(rest[0], rest[1]);
                if (!v) return 1;
                std::cout << *v << "\n";
                return 0;
            }
            // Three arguments write the setting, and the exit code follows whether update
            // succeeded.
            return vantu::host::HostSettings::update(
                       [&](vantu::host::HostSettings& s) { s.set(rest[0], rest[1], rest[2]); })
                       ? 0
                       : 1;
        }
    } catch (const std::exception& e) {
        // Any exception thrown by a command, such as a missing option value, is printed and exits
        // with 1.
        std::cerr << "vantu-host: " << e.what() << "\n";
        return 1;
    }
    // Reached by unknown commands and by commands with the wrong number of arguments.
    return usage();
}
