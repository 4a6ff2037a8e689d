/*
 * Builds the folder tree, settings file and registry hives of a simulated Windows host, then
 * optionally copies programs in from a build tree. create() checks the version name and drive
 * letter before touching the disk. It then makes the folders, writes settings.ini, makes the shell
 * folders and writes both hives; any failure throws HostError and leaves whatever was already made
 * in place. The anonymous-namespace helpers turn text and numbers into registry value bytes and
 * Windows paths into host paths. Copying and recording native programs come last, and only when
 * asked for.
 */
#include "platform/builder/HostBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/RegistryHive.h"
#include "platform/host/ShellFolders.h"
#include "platform/host/Utf.h"
#include "platform/proc/NativePrograms.h"

namespace vantu::host {

namespace {

namespace fs = std::filesystem;

// One row per accepted options.windows value, matched exactly on name; its fields feed both the
// [windows] settings and the CurrentVersion registry keys.
struct VersionRecord {
    const char* name;
    int major, minor, build;
    const char* servicePack;
    int spMajor;
    const char* product;
};

constexpr VersionRecord kVersions[] = {
    {"5.1", 5, 1, 2600, "Service Pack 3", 3, "Microsoft Windows XP"},
    {"6.0", 6, 0, 6002, "Service Pack 2", 2, "Windows Vista (TM) Business"},
    {"6.1", 6, 1, 7601, "Service Pack 1", 1, "Windows 7 Professional"},
    {"6.2", 6, 2, 9200, "", 0, "Windows 8 Pro"},
    {"6.3", 6, 3, 9600, "", 0, "Windows 8.1 Pro"},
};

// Registry string bytes: each UTF-16 unit as a little-endian byte pair, then two zero bytes as
// terminator. Example: "AB" gives 41 00 42 00 00 00, and an empty string gives only 00 00.
std::vector<uint8_t> sz(const std::string& text) {
    std::u16string s = fromUtf8(text);
    std::vector<uint8_t> data;
    for (char16_t c : s) {
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Little-endian four bytes: 0x12345678 gives 78 56 34 12.
std::vector<uint8_t> dword(uint32_t n) {
    return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 24)};
}

// Expects a path that starts with a drive letter and colon. It keeps the letter as given, drops
// the first two units and turns backslashes into slashes. Example: dir "/h" with
// u"C:\\Windows\\Temp" gives "/h/drives/C/Windows/Temp".
std::string hostPathOf(const std::string& dir, const std::u16string& windowsPath) {
    std::string out = dir + "/drives/" + static_cast<char>(windowsPath[0]);
    std::string rest = toUtf8(windowsPath.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    return out + rest;
}

void mustMake(const std::string& path) {
    if (!makeDirectories(path)) throw HostError("cannot create folder " + path);
}

// Copies a file into the host (never a link: nothing done in the host may reach the build tree).
void copyFile(const fs::path& from, const fs::path& to) {
    // A failure of create_directories is not checked on its own; a missing parent shows up as
    // copy_file's error. Overwriting lets a rerun replace earlier copies.
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw HostError("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

void copyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // An absent source folder copies nothing and raises no error.
    if (!fs::is_directory(from, ec)) return;
    for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
        fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target, ec);
        } else {
            copyFile(entry.path(), target);
        }
    }
}

}  // namespace

void HostBuilder::create(const std::string& dir, const HostOptions& options) {
    const VersionRecord* version = nullptr;
    for (const auto& v : kVersions) {
        if (options.windows == v.name) version = &v;
    }
    if (version == nullptr) throw HostError("unknown Windows version " + options.windows);
    // The letter is upper-cased first, so 'c' is accepted as 'C'; anything else, such as '1',
    // throws before any folder is made.
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(options.mainDrive)));
    if (drive < 'A' || drive > 'Z') throw HostError("bad drive letter");

    for (const char* sub : {"registry", "mutex", "log", "services", "firewall"}) mustMake(dir + "/" + sub);
    mustMake(dir + "/drives/" + drive);

    HostSettings settings;
    settings.set("windows", "major", std::to_string(version->major));
    settings.set("windows", "minor", std::to_string(version->minor));
    settings.set("windows", "build", std::to_string(version->build));
    settings.set("windows", "platform_id", "2");
    settings.set("windows", "product_type", options.server ? "3" : "1");
    settings.set("windows", "service_pack", version->servicePack);
    settings.set("windows", "sp_major", std::to_string(version->spMajor));
    settings.set("windows", "sp_minor", "0");
    settings.set("windows", "suite_mask", "0x100");
    settings.set("windows", "user", options.user);
    settings.set("windows", "computer_name", "VANTU-PC");
    settings.set("drives", "main", std::string(1, drive));
    settings.set("drives", std::string(1, drive), "fixed");
    for (const auto& [letter, type] : options.extraDrives) {
        char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        mustMake(dir + "/drives/" + l);
        settings.set("drives", std::string(1, l), type);
    }
    // Settings are written before any shell folder exists, so a later failure leaves a host with
    // settings but missing folders.
    if (!writeFileAtomically(dir + "/settings.ini", settings.serialize())) throw HostError("cannot write settings");

    std::u16string user = fromUtf8(options.user);
    // The '?' is replaced by the drive letter, e.g. 'D' gives u"D:"; every Windows path below is
    // built on it and mapped through hostPathOf.
    std::u16string root = u"?:";
    root[0] = static_cast<char16_t>(drive);
    for (const auto& folder : ShellFolders::all(version->major, drive, user)) mustMake(hostPathOf(dir, folder));
    mustMake(hostPathOf(dir, root + u"\\Windows\\Temp"));
    // Makes the setup folder together with its "bin" sub-folder, the target of Uninstall.exe.
    // Example: the default "Setup" on C gives <dir>/drives/C/Setup/bin.
    mustMake(hostPathOf(dir, root + u"\\" + fromUtf8(options.setupFolder) + u"\\bin"));

    RegistryHive machine;
    std::string rootText = std::string(1, drive) + ":";
    auto& nt = machine.root()
                   .createSubkey(u"SOFTWARE")
                   .createSubkey(u"Microsoft")
                   .createSubkey(u"Windows NT")
                   .createSubkey(u"CurrentVersion");
    nt.setValue(u"CurrentVersion", 1, sz(std::to_string(version->major) + "." + std::to_string(version->minor)));
    nt.setValue(u"CurrentBuildNumber", 1, sz(std::to_string(version->build)));
    nt.setValue(u"ProductName", 1, sz(version->product));
    nt.setValue(u"CSDVersion", 1, sz(version->servicePack));
    nt.setValue(u"SystemRoot", 1, sz(rootText + "\\Windows"));
    auto& cv = machine.root()
                   .createSubkey(u"SOFTWARE")
                   .createSubkey(u"Microsoft")
                   .createSubkey(u"Windows")
                   .createSubkey(u"CurrentVersion");
    cv.setValue(u"ProgramFilesDir", 1, sz(rootText + "\\Program Files"));
    cv.setValue(u"CommonFilesDir", 1, sz(rootText + "\\Program Files\\Common Files"));
    machine.root().createSubkey(u"SOFTWARE").createSubkey(u"Classes");
    auto& tz = machine.root()
                   .createSubkey(u"SYSTEM")
                   .createSubkey(u"CurrentControlSet")
                   .createSubkey(u"Control")
                   .createSubkey(u"TimeZoneInformation");
    // The value name depends on the version: major 6 and above take the first name, 5.1 the
    // second; both hold a four-byte zero.
    tz.setValue(version->major >= 6 ? u"DynamicDaylightTimeDisabled" : u"DisableAutoDaylightTimeSet", 4, dword(0));
    RegistryHive userHive;
    userHive.root().createSubkey(u"Software").createSubkey(u"Microsoft");
    userHive.root().createSubkey(u"Environment").setValue(u"TEMP", 2, sz("%USERPROFILE%\\AppData\\Local\\Temp"));
    // Short-circuit: when HKLM.reg cannot be written, HKCU.reg is not attempted.
    if (!writeFileAtomically(dir + "/registry/HKLM.reg", machine.serialize()) ||
        !writeFileAtomically(dir + "/registry/HKCU.reg", userHive.serialize()))
        throw HostError("cannot write the registry hives");

    // Nothing is copied unless programs or demo is set and a build folder is given; demo alone
    // also copies the installer, uninstaller and System32 files.
    if (!(options.programs || options.demo) || options.buildDir.empty()) return;
    fs::path build(options.buildDir);
    fs::path setup(hostPathOf(dir, root + u"\\" + fromUtf8(options.setupFolder)));
    std::error_code ec;
    // The build's copies without debug information where it made them, else the programs themselves.
    auto program = [&](const char* folder, const char* name) {
        fs::path stripped = build / "hostfiles" / "Programs" / name;
        return fs::exists(stripped, ec) ? stripped : build / folder / name;
    };
    // Each program is copied under its .exe name only when its file exists; an absent one is
    // skipped without error.
    if (fs::path install = program("installer", "Install"); fs::exists(install, ec))
        copyFile(install, setup / "Install.exe");
    if (fs::path uninstall = program("uninstaller", "Uninstall"); fs::exists(uninstall, ec))
        copyFile(uninstall, setup / "bin" / "Uninstall.exe");
    copyTree(build / "hostfiles" / "System32", hostPathOf(dir, root + u"\\Windows\\System32"));
    if (options.demo) copyTree(build / "hostfiles" / "Setup", setup);
    // The native programs copied in are the only ones the host will ever start natively, with the stand-in as the
    // build's packages carry it (stripped once more when packaged, which may change its bytes).
    vantu::proc::NativePrograms native(dir);
    // Scans the host's drives, which hold what was just copied and anything already there, and the
    // build's package stage folder. Each regular file that isNative accepts is recorded, and a
    // failure to record throws.
    for (const fs::path& folder : {fs::path(dir) / "drives", build / "resources" / "packages" / "stage"}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            if (entry.is_regular_file(ec) && vantu::proc::NativePrograms::isNative(entry.path()) &&
                !native.add(entry.path()))
                throw HostError("cannot record the host's programs");
        }
        // Cleared between folders so that an error from iterating the first one, such as a missing
        // folder, does not carry into the second.
        ec.clear();
    }
}

}  // namespace vantu::host
