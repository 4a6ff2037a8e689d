/*
 * Maps a special-folder number to a Windows path by looking it up in a fixed table that has a
 * Windows 6 and a Windows 5 form of each folder, then putting the drive in front and expanding a
 * leading ~ into the user's profile folder. The settings overload first uses a [folders] override
 * when it is set and not empty. Otherwise it calls the table overload with the host's Windows
 * major, main drive and user. all() expands every row in table order, so it repeats paths: 0x00
 * and 0x10 both give the Desktop.
 */
#include "platform/host/ShellFolders.h"

#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"

namespace vantu::host {

namespace {

struct Entry {
    int csidl;
    const char16_t* modern;  // Windows 6 and later; ~ is the user's profile
    const char16_t* legacy;  // Windows 5
};

// The first row whose number matches wins, and no number appears twice.
constexpr Entry kFolders[] = {
    {0x00, u"~\\Desktop", u"~\\Desktop"},
    {0x02, u"~\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", u"~\\Start Menu\\Programs"},
    {0x05, u"~\\Documents", u"~\\My Documents"},
    {0x07, u"~\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
     u"~\\Start Menu\\Programs\\Startup"},
    {0x0b, u"~\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", u"~\\Start Menu"},
    {0x10, u"~\\Desktop", u"~\\Desktop"},
    {0x16, u"\\ProgramData\\Microsoft\\Windows\\Start Menu", u"\\Documents and Settings\\All Users\\Start Menu"},
    {0x17, u"\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
     u"\\Documents and Settings\\All Users\\Start Menu\\Programs"},
    {0x18, u"\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
     u"\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"},
    {0x19, u"\\Users\\Public\\Desktop", u"\\Documents and Settings\\All Users\\Desktop"},
    {0x1a, u"~\\AppData\\Roaming", u"~\\Application Data"},
    {0x1c, u"~\\AppData\\Local", u"~\\Local Settings\\Application Data"},
    {0x23, u"\\ProgramData", u"\\Documents and Settings\\All Users\\Application Data"},
    {0x24, u"\\Windows", u"\\Windows"},
    {0x25, u"\\Windows\\System32", u"\\Windows\\System32"},
    {0x26, u"\\Program Files", u"\\Program Files"},
    {0x28, u"~", u"~"},
    {0x2b, u"\\Program Files\\Common Files", u"\\Program Files\\Common Files"},
    {0x2e, u"\\Users\\Public\\Documents", u"\\Documents and Settings\\All Users\\Documents"},
};

// Example: "~\\Documents" with major 6, drive 'C' and user "User" gives
// "C:\\Users\\User\\Documents". A pattern without ~ already starts with a backslash, so
// "\\Windows" gives "C:\\Windows". The drive letter is used as given, without changing its case.
std::u16string expand(const char16_t* pattern, int major, char drive, const std::u16string& user) {
    std::u16string out = u"?:";
    out[0] = static_cast<char16_t>(drive);
    std::u16string p(pattern);
    if (!p.empty() && p[0] == u'~') {
        out += (major >= 6 ? u"\\Users\\" : u"\\Documents and Settings\\") + user;
        p.erase(0, 1);
    }
    return out + p;
}

}  // namespace

std::u16string ShellFolders::path(int csidl, int windowsMajor, char drive, const std::u16string& user) {
    for (const auto& e : kFolders) {
        // Only the low byte is compared, so a number with higher bits set, such as 0x8005, finds
        // the row for 0x05.
        if (e.csidl == (csidl & 0xFF))
            return expand(windowsMajor >= 6 ? e.modern : e.legacy, windowsMajor, drive, user);
    }
    return {};
}

std::u16string ShellFolders::path(int csidl) {
    auto settings = HostSettings::current();
    // A host may keep a folder elsewhere, as a relocated profile or Startup folder does: [folders] <csidl> = path.
    if (auto moved = settings->get("folders", std::to_string(csidl & 0xFF)); moved && !moved->empty())
        return fromUtf8(*moved);
    // When the settings give no Windows major, the Windows 6 layout is used.
    return path(csidl, static_cast<int>(settings->getInt("windows", "major", 6)), PathMap::mainDrive(), user());
}

std::vector<std::u16string> ShellFolders::all(int windowsMajor, char drive, const std::u16string& user) {
    std::vector<std::u16string> out;
    for (const auto& e : kFolders)
        out.push_back(expand(windowsMajor >= 6 ? e.modern : e.legacy, windowsMajor, drive, user));
    return out;
}

std::u16string ShellFolders::user() { return fromUtf8(HostSettings::current()->get("windows", "user", "User")); }

}  // namespace vantu::host
