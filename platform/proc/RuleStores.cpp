/*
 * Keeps firewall rules and access grants as rows of two tables, and every method works the same
 * way: take the table's lock, read all rows, edit the vector in memory, then write the whole table
 * back. Programs, paths and trustees match through ServiceStore::sameName, which ignores only
 * ASCII case. Each edit also drops rows it could not list back: empty firewall rows, and grant
 * rows with fewer than four fields.
 */
#include "platform/proc/RuleStores.h"

#include <algorithm>

#include "platform/proc/ServiceStore.h"

namespace vantu::proc {

FirewallStore::FirewallStore(const std::filesystem::path& hostRoot) : table_(hostRoot, "firewall", "rules.tsv") {}

bool FirewallStore::add(const FirewallRule& rule) const {
    TableFile::Lock lock(table_);
    auto rows = table_.read();
    // Any earlier rule for this program, in any case, is erased before the new row is appended, so
    // a program keeps one rule and that rule moves to the end of the table.
    std::erase_if(rows, [&](const auto& r) { return r.empty() || ServiceStore::sameName(r[0], rule.program); });
    rows.push_back({rule.program, rule.name, rule.mode});
    return table_.write(rows);
}

bool FirewallStore::remove(const std::string& program) const {
    TableFile::Lock lock(table_);
    auto rows = table_.read();
    size_t before = rows.size();
    std::erase_if(rows, [&](const auto& r) { return r.empty() || ServiceStore::sameName(r[0], program); });
    // Writes only when something was erased. A program with no rule, in a table with no empty
    // rows, returns false and leaves the file untouched.
    return rows.size() != before && table_.write(rows);
}

std::vector<FirewallRule> FirewallStore::rules() const {
    TableFile::Lock lock(table_);
    std::vector<FirewallRule> out;
    for (const auto& r : table_.read())
        if (r.size() >= 3) out.push_back({r[0], r[1], r[2]});
    return out;
}

AclStore::AclStore(const std::filesystem::path& hostRoot) : table_(hostRoot, "acl", "grants.tsv") {}

bool AclStore::grant(const AccessGrant& g, bool replace) const {
    TableFile::Lock lock(table_);
    auto rows = table_.read();
    // With replace, every grant on the path goes, whatever its trustee. Without it, only this
    // trustee's grant goes: granting Users R on a path keeps Everyone's grant there.
    std::erase_if(rows, [&](const auto& r) {
        return r.size() < 4 ||
               (ServiceStore::sameName(r[0], g.path) && (replace || ServiceStore::sameName(r[1], g.trustee)));
    });
    rows.push_back({g.path, g.trustee, g.access, g.tree ? "1" : "0"});
    return table_.write(rows);
}

bool AclStore::revoke(const std::string& path, const std::string& trustee) const {
    TableFile::Lock lock(table_);
    auto rows = table_.read();
    std::erase_if(rows, [&](const auto& r) {
        return r.size() < 4 || (ServiceStore::sameName(r[0], path) && ServiceStore::sameName(r[1], trustee));
    });
    // The table is rewritten whether or not a grant matched, so the result reports the write, not
    // whether anything was revoked.
    return table_.write(rows);
}

std::vector<AccessGrant> AclStore::grants() const {
    TableFile::Lock lock(table_);
    std::vector<AccessGrant> out;
    for (const auto& r : table_.read())
        if (r.size() >= 4) out.push_back({r[0], r[1], r[2], r[3] == "1"});
    return out;
}

}  // namespace vantu::proc
