#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/proc/TableFile.h"

namespace vantu::proc {

// One service of the host's service control manager (texts UTF-8).
struct ServiceRecord {
    std::string name;  // compared without regard to case, kept as created
    std::string displayName;
    std::string binaryPath;  // a Windows command line
    uint32_t serviceType = 0x10;
    uint32_t startType = 3;
    uint32_t errorControl = 1;
    uint32_t state = 1;  // SERVICE_STOPPED
    uint32_t waitHint = 0;
    uint32_t exitCode = 0;
    int pid = 0;
    uint64_t startTime = 0;
    bool markedForDelete = false;
};

// The host's service store (<host>/services/services.tsv). A Transaction holds the store's lock from load to
// commit, so sc.exe, net.exe and the programs never interleave their changes.
class ServiceStore {
public:
    explicit ServiceStore(const std::filesystem::path& hostRoot);

    class Transaction {
    public:
        explicit Transaction(const ServiceStore& store);
        ServiceRecord* find(const std::string& name);
        void add(ServiceRecord record) { records_.push_back(std::move(record)); }
        void remove(const std::string& name);
        std::vector<ServiceRecord>& records() { return records_; }
        bool commit();

    private:
        TableFile table_;
        TableFile::Lock lock_;
        std::vector<ServiceRecord> records_;
    };

    // A snapshot without holding the lock afterwards.
    std::optional<ServiceRecord> get(const std::string& name) const;
    std::vector<ServiceRecord> all() const;

    static bool sameName(const std::string& a, const std::string& b);

private:
    TableFile table_;
};

}  // namespace vantu::proc
