#pragma once

// The host's settings file (settings.ini in the host folder): sections of "key = value" lines, names compared
// without case, keys may repeat (lists such as fault settings). Sections in use:
//   [windows]  major, minor, build, platform_id, product_type, service_pack, sp_major, sp_minor, suite_mask, user
//   [drives]   main = C; <letter> = fixed|removable|cdrom|remote|ramdisk; <letter>.free / <letter>.total (bytes)
//   [faults]   registry_deny = HKLM\... (every access answers 5); registry_readonly = HKCU\... (writes answer 5);
//              registry_end_on_write = HKLM\... (the first value write there kills the writing program; used once);
//              msi_fail = <package> <code> (installing it fails); msi_remove_fail = <product> <code> (removing it)
//   [clock]    time_scale = factor applied to every wait (VANTU_TIME_SCALE in the environment wins)
//   [programs] behaviour of the stand-in programs (read by the process layer)
//   [folders]  <CSIDL in decimal> = Windows path of that special folder, where the host keeps it elsewhere

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantu::host {

class HostFolder;

class HostSettings {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    static HostSettings parse(std::string_view text);
    std::string serialize() const;

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key, std::string_view fallback) const;
    int64_t getInt(std::string_view section, std::string_view key, int64_t fallback) const;
    std::vector<std::string> getAll(std::string_view section, std::string_view key) const;
    const std::vector<Section>& sections() const { return sections_; }
    const Section* section(std::string_view name) const;

    // Replaces every entry of the key by one value.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Adds one more entry of the key.
    void add(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    // The settings of the current host (VANTU_HOST), re-read when the file changed; empty without a host.
    static std::shared_ptr<const HostSettings> current();
    // The settings of a host folder Host::folder() gave (empty for nullptr), sparing a second host check.
    static std::shared_ptr<const HostSettings> of(const std::shared_ptr<const HostFolder>& host);
    // Changes the current host's settings file under its lock and writes it back atomically.
    static bool update(const std::function<void(HostSettings&)>& change);

private:
    Section& sectionFor(std::string_view name);
    std::vector<Section> sections_;
};

bool equalsAsciiNoCase(std::string_view a, std::string_view b);

}  // namespace vantu::host
