/*
 * Maps service records to twelve-field rows of the services table and back, in the field order
 * that toRow and fromRow share. A Transaction loads every record under the table's lock and lets
 * callers find, add, edit and remove records in memory; commit then rewrites the whole table. get
 * and all hold the lock only while they load and return copies.
 */
#include "platform/proc/ServiceStore.h"

#include <algorithm>
#include <cstdlib>

namespace vantu::proc {
namespace {

// Base-10 strtoul, so text that is not a number reads as 0.
uint32_t toU32(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); }

// The caller guarantees at least twelve fields, and load checks this. The positions must stay in
// step with toRow, or fields shift on the next round trip.
ServiceRecord fromRow(const TableFile::Row& r) {
    ServiceRecord s;
    s.name = r[0];
    s.displayName = r[1];
    s.binaryPath = r[2];
    s.serviceType = toU32(r[3]);
    s.startType = toU32(r[4]);
    s.errorControl = toU32(r[5]);
    s.state = toU32(r[6]);
    s.waitHint = toU32(r[7]);
    s.exitCode = toU32(r[8]);
    s.pid = std::atoi(r[9].c_str());
    s.startTime = std::strtoull(r[10].c_str(), nullptr, 10);
    // Only "1" marks a service for deletion.
    s.markedForDelete = r[11] == "1";
    return s;
}

TableFile::Row toRow(const ServiceRecord& s) {
    return {s.name,
            s.displayName,
            s.binaryPath,
            std::to_string(s.serviceType),
            std::to_string(s.startType),
            std::to_string(s.errorControl),
            std::to_string(s.state),
            std::to_string(s.waitHint),
            std::to_string(s.exitCode),
            std::to_string(s.pid),
            std::to_string(s.startTime),
            s.markedForDelete ? "1" : "0"};
}

// Rows with fewer than twelve fields are skipped, so a Transaction that commits leaves them out of
// the file.
std::vector<ServiceRecord> load(const TableFile& table) {
    std::vector<ServiceRecord> out;
    for (const auto& row : table.read())
        if (row.size() >= 12) out.push_back(fromRow(row));
    return out;
}

// Folds ASCII letters only, so non-ASCII bytes must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ServiceStore::ServiceStore(const std::filesystem::path& hostRoot) : table_(hostRoot, "services", "services.tsv") {}

// "Spooler" and "SPOOLER" match; names of different byte lengths never match.
bool ServiceStore::sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The members are declared table_, lock_, records_ and are initialised in that order. The lock is
// therefore taken before load reads the rows, and it is held until the Transaction is destroyed.
ServiceStore::Transaction::Transaction(const ServiceStore& store)
    : table_(store.table_), lock_(table_), records_(load(table_)) {}

// The pointer aims into records_, so a later add or remove can invalidate it.
ServiceRecord* ServiceStore::Transaction::find(const std::string& name) {
    for (auto& r : records_)
        if (sameName(r.name, name)) return &r;
    return nullptr;
}

void ServiceStore::Transaction::remove(const std::string& name) {
    std::erase_if(records_, [&](const ServiceRecord& r) { return sameName(r.name, name); });
}

// Committing does not release the lock, which lasts as long as the Transaction.
bool ServiceStore::Transaction::commit() {
    std::vector<TableFile::Row> rows;
    for (const auto& r : records_) rows.push_back(toRow(r));
    return table_.write(rows);
}

std::optional<ServiceRecord> ServiceStore::get(const std::string& name) const {
    TableFile::Lock lock(table_);
    for (auto& r : load(table_))
        if (sameName(r.name, name)) return r;
    return std::nullopt;
}

std::vector<ServiceRecord> ServiceStore::all() const {
    TableFile::Lock lock(table_);
    return load(table_);
}

}  // namespace vantu::proc
