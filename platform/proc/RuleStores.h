#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/proc/TableFile.h"

namespace vantu::proc {

// The host's firewall exceptions (<host>/firewall/rules.tsv): one per program path (compared without regard to
// case); adding a program again replaces its rule.
struct FirewallRule {
    std::string program;  // Windows path
    std::string name;
    std::string mode;  // "ENABLE" or "DISABLE"
};

class FirewallStore {
public:
    explicit FirewallStore(const std::filesystem::path& hostRoot);
    bool add(const FirewallRule& rule) const;
    bool remove(const std::string& program) const;
    std::vector<FirewallRule> rules() const;

private:
    TableFile table_;
};

// Access grants on the host's folders (<host>/acl/grants.tsv): who may do what on a Windows path, and whether the
// grant reaches the whole tree below it.
struct AccessGrant {
    std::string path;     // Windows path
    std::string trustee;  // "Everyone", "Users", …
    std::string access;   // CACLS letters: R read, W write, C change, F full control, N none
    bool tree = false;
};

class AclStore {
public:
    explicit AclStore(const std::filesystem::path& hostRoot);
    // Edits (replace = false) keep the other trustees' grants on the path; a replacement drops them.
    bool grant(const AccessGrant& grant, bool replace) const;
    bool revoke(const std::string& path, const std::string& trustee) const;
    std::vector<AccessGrant> grants() const;

private:
    TableFile table_;
};

}  // namespace vantu::proc
