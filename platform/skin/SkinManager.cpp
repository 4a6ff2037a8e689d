/*
 * Holds one skin under a mutex. loadSkin clears the previous skin first, reads the INI and every
 * image it names from the running program's resources, and only publishes name, title, colours and
 * images once all of them parse. Getters return copies under the same lock. applyTo records a
 * window only while a skin is loaded and the apply options cover that kind of window.
 */
#include "platform/skin/SkinManager.h"

#include <sstream>

#include "platform/ui/wm/ResourceLoader.h"
#include "platform/ui/wm/WindowManager.h"
#include "platform/win/DebugApi.h"
#include "platform/win/ModuleApi.h"

namespace vantu::skin {

namespace {

// Strips spaces, tabs and carriage returns at both ends: " a b \r" gives "a b", and an all-blank
// line gives "".
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Needs exactly three integers from 0 to 255. "255 128 0" gives RGB(255,128,0), while "255 128",
// "256 0 0" and "1 2 3 x" all fail.
bool parseColour(const std::string& text, COLORREF& out) {
    std::istringstream in(text);
    int r, g, b;
    if (!(in >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    std::string rest;
    if (in >> rest) return false;
    out = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
    return true;
}

using Ini = std::map<std::string, std::map<std::string, std::string>>;

// Keys before any section header fall under section "". A later duplicate key overwrites the
// earlier one, and lines without '=' are ignored. Only the first '=' splits, so "a = b = c" gives
// key "a" and value "b = c".
Ini parseIni(std::string_view text) {
    Ini ini;
    std::string section;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return ini;
}

}  // namespace

SkinManager& SkinManager::instance() {
    static SkinManager* manager = new SkinManager();
    return *manager;
}

void SkinManager::setApplyOptions(uint32_t options) {
    std::lock_guard lk(mu_);
    options_ = options;
}

uint32_t SkinManager::applyOptions() const {
    std::lock_guard lk(mu_);
    return options_;
}

bool SkinManager::loadSkin(const WCHAR* resourceFile, const WCHAR* iniName) {
    std::lock_guard lk(mu_);
    // Cleared before any check, so every failing return below leaves no skin loaded. Windows
    // recorded by applyTo stay until removeAll.
    name_.clear();
    title_.clear();
    colours_.reset();
    images_.clear();
    if (!resourceFile && !iniName) {
        OutputDebugStringW(u"Skin removed\n");
        return true;
    }
    // A single null name is neither a removal nor a load.
    if (!resourceFile || !iniName) return false;
    // Skins are resources of the running program only.
    WCHAR self[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The whole module path must match, ignoring case, so another module's resources are refused.
    if (n == 0 || !vantu::ui::equalsNoCase(std::u16string_view(self, n), resourceFile)) return false;
    std::string ini = vantu::ui::toUtf8(iniName);
    auto res = vantu::ui::findResource("skin", ini);
    if (!res) return false;
    Ini parsed = parseIni(std::string_view(reinterpret_cast<const char*>(res->data), res->size));
    SkinColours c;
    const std::pair<const char*, COLORREF*> fields[] = {
        {"DialogFace", &c.dialogFace},   {"DialogText", &c.dialogText}, {"CaptionFace", &c.captionFace},
        {"CaptionText", &c.captionText}, {"ButtonFace", &c.buttonFace}, {"ButtonText", &c.buttonText},
        {"FocusFace", &c.focusFace},     {"FocusText", &c.focusText},   {"EditFace", &c.editFace},
        {"EditText", &c.editText},       {"Progress", &c.progress},     {"Disabled", &c.disabled}};
    for (auto& [key, out] : fields) {
        // operator[] creates an empty [Colors] when it is missing, and the first lookup then
        // fails. All twelve keys must be present and valid.
        auto& colours = parsed["Colors"];
        auto it = colours.find(key);
        if (it == colours.end() || !parseColour(it->second, *out)) return false;
    }
    std::map<std::string, PngImage> images;
    // Images collect in a local map; one entry that cannot be found or decoded fails the whole
    // load.
    for (auto& [key, file] : parsed["Images"]) {
        auto img = vantu::ui::findResource("skin", file);
        if (!img) return false;
        auto png = readPng(img->data, img->size);
        if (!png) return false;
        images[key] = std::move(*png);
    }
    name_ = ini;
    // A missing [Skin] Name gives an empty title.
    title_ = parsed["Skin"]["Name"];
    colours_ = c;
    images_ = std::move(images);
    OutputDebugStringW((u"Skin " + std::u16string(iniName) + u" loaded\n").c_str());
    return true;
}

void SkinManager::removeAll() {
    std::lock_guard lk(mu_);
    skinned_.clear();
}

bool SkinManager::loaded() const {
    std::lock_guard lk(mu_);
    return colours_.has_value();
}

std::string SkinManager::name() const {
    std::lock_guard lk(mu_);
    return name_;
}

std::string SkinManager::title() const {
    std::lock_guard lk(mu_);
    return title_;
}

std::optional<SkinColours> SkinManager::colours() const {
    std::lock_guard lk(mu_);
    return colours_;
}

std::optional<PngImage> SkinManager::image(const std::string& key) const {
    std::lock_guard lk(mu_);
    auto it = images_.find(key);
    if (it == images_.end()) return std::nullopt;
    return it->second;
}

bool SkinManager::applyTo(HWND hwnd, bool isDialog) {
    std::lock_guard lk(mu_);
    if (!colours_) return false;
    // Only the dialog and control bits are checked here. With options 2, a dialog is recorded and
    // a control is refused.
    uint32_t needed = isDialog ? kApplyDialogs : kApplyControls;
    if ((options_ & needed) == 0) return false;
    // A set, so applying to the same window twice counts it once in skinnedWindows.
    skinned_.insert(hwnd);
    return true;
}

size_t SkinManager::skinnedWindows() const {
    std::lock_guard lk(mu_);
    return skinned_.size();
}

}  // namespace vantu::skin
