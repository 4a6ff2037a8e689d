#include "platform/host/HostSettings.h"

#include <cctype>
#include <mutex>

#include "platform/host/FileLock.h"
#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"

namespace vantu::host {

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

HostSettings HostSettings::parse(std::string_view text) {
    HostSettings settings;
    Section* current = &settings.sectionFor("");
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            current = &settings.sectionFor(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        current->entries.emplace_back(std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))));
    }
    return settings;
}

std::string HostSettings::serialize() const {
    std::string out = "# Settings of a simulated Windows host (vantu-host)\n";
    for (const auto& s : sections_) {
        if (s.entries.empty()) continue;
        if (!s.name.empty()) out += "\n[" + s.name + "]\n";
        for (const auto& [k, v] : s.entries) out += k + " = " + v + "\n";
    }
    return out;
}

const HostSettings::Section* HostSettings::section(std::string_view name) const {
    for (const auto& s : sections_) {
        if (equalsAsciiNoCase(s.name, name)) return &s;
    }
    return nullptr;
}

HostSettings::Section& HostSettings::sectionFor(std::string_view name) {
    for (auto& s : sections_) {
        if (equalsAsciiNoCase(s.name, name)) return s;
    }
    sections_.push_back(Section{std::string(name), {}});
    return sections_.back();
}

std::optional<std::string> HostSettings::get(std::string_view section, std::string_view key) const {
    const Section* s = this->section(section);
    if (s == nullptr) return std::nullopt;
    for (auto it = s->entries.rbegin(); it != s->entries.rend(); ++it) {
        if (equalsAsciiNoCase(it->first, key)) return it->second;
    }
    return std::nullopt;
}

std::string HostSettings::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = get(section, key);
    return v ? *v : std::string(fallback);
}

int64_t HostSettings::getInt(std::string_view section, std::string_view key, int64_t fallback) const {
    auto v = get(section, key);
    if (!v || v->empty()) return fallback;
    try {
        size_t used = 0;
        long long n = std::stoll(*v, &used, 0);
        return used == v->size() ? n : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

std::vector<std::string> HostSettings::getAll(std::string_view section, std::string_view key) const {
    std::vector<std::string> out;
    if (const Section* s = this->section(section)) {
        for (const auto& [k, v] : s->entries) {
            if (equalsAsciiNoCase(k, key)) out.push_back(v);
        }
    }
    return out;
}

void HostSettings::set(std::string_view section, std::string_view key, std::string_view value) {
    remove(section, key);
    add(section, key, value);
}

void HostSettings::add(std::string_view section, std::string_view key, std::string_view value) {
    sectionFor(section).entries.emplace_back(std::string(key), std::string(value));
}

void HostSettings::remove(std::string_view section, std::string_view key) {
    Section& s = sectionFor(section);
    std::erase_if(s.entries, [&](const auto& e) { return equalsAsciiNoCase(e.first, key); });
}

namespace {

std::mutex cacheMutex;
std::string cachedPath;
FileStamp cachedStamp;
std::shared_ptr<const HostSettings> cached;

}  // namespace

std::shared_ptr<const HostSettings> HostSettings::current() {
    auto root = Host::root();
    if (!root) return std::make_shared<const HostSettings>();
    std::string path = *root + "/settings.ini";
    FileStamp stamp = FileStamp::of(path);
    std::lock_guard<std::mutex> guard(cacheMutex);
    if (cached && cachedPath == path && cachedStamp == stamp) return cached;
    std::string text;
    auto fresh = std::make_shared<const HostSettings>(readWholeFile(path, text) ? parse(text) : HostSettings());
    cached = fresh;
    cachedPath = path;
    cachedStamp = stamp;
    return fresh;
}

bool HostSettings::update(const std::function<void(HostSettings&)>& change) {
    std::string path = Host::settingsPath();
    FileLock lock(path + ".lock", true);
    if (!lock.held()) return false;
    std::string text;
    HostSettings settings = readWholeFile(path, text) ? parse(text) : HostSettings();
    change(settings);
    return writeFileAtomically(path, settings.serialize());
}

}  // namespace vantu::host
