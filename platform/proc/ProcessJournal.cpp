/*
 * Each record call appends one row for a start, wait, priority change or exit to the host's
 * journal file while holding the table's lock, and writes nothing once the root is no longer a
 * host. entries() reads every row under the same lock and folds each later row into the most
 * recent start of the same pid. A start must therefore be recorded before anything else about that
 * process, or those rows are dropped when the journal is read.
 */
#include "platform/proc/ProcessJournal.h"

#include <cstdlib>
#include <map>

#include "platform/host/Host.h"
#include "platform/proc/TableFile.h"

namespace vantu::proc {

ProcessJournal::ProcessJournal(const std::filesystem::path& hostRoot) : root_(hostRoot) {}

// A waiter that outlives its host (removed meanwhile, or a folder that is no host) writes nothing.
bool ProcessJournal::inHost() const { return host::Host::isHost(root_.string()); }

std::filesystem::path ProcessJournal::fileOf(const std::filesystem::path& hostRoot) {
    return hostRoot / "log" / "journal.log";
}

void ProcessJournal::recordStart(const JournalEntry& e) const {
    if (!inHost()) return;
    TableFile table(root_, "log", "journal.log");
    TableFile::Lock lock(table);
    table.append({"start", std::to_string(e.pid), std::to_string(e.parentPid), e.image, e.commandLine, e.folder,
                  std::to_string(e.showWindow), e.how, e.integrity, e.priority});
}

void ProcessJournal::recordWait(int pid, const std::string& kind, uint32_t timeoutMs) const {
    if (!inHost()) return;
    TableFile table(root_, "log", "journal.log");
    TableFile::Lock lock(table);
    // Kind and timeout travel as one field, e.g. "end 5000", which entries() copies into wait
    // unchanged.
    table.append({"wait", std::to_string(pid), kind + " " + std::to_string(timeoutMs)});
}

void ProcessJournal::recordPriority(int pid, const std::string& priority) const {
    if (!inHost()) return;
    TableFile table(root_, "log", "journal.log");
    TableFile::Lock lock(table);
    table.append({"priority", std::to_string(pid), priority});
}

void ProcessJournal::recordExit(int pid, uint32_t exitCode) const {
    if (!inHost()) return;
    TableFile table(root_, "log", "journal.log");
    TableFile::Lock lock(table);
    table.append({"exit", std::to_string(pid), std::to_string(exitCode)});
}

std::vector<JournalEntry> ProcessJournal::entries() const {
    TableFile table(root_, "log", "journal.log");
    std::vector<TableFile::Row> rows;
    {
        TableFile::Lock lock(table);
        rows = table.read();
    }
    std::vector<JournalEntry> out;
    // A reused pid gets a fresh entry: for rows start 42, exit 42, start 42, wait 42, the wait
    // lands on the second entry and the first keeps its exit.
    std::map<int, size_t> latest;  // pid -> index of its latest start
    for (const auto& r : rows) {
        // Rows with fewer than three fields are skipped; atoi turns a non-numeric pid into 0.
        if (r.size() < 3) continue;
        int pid = std::atoi(r[1].c_str());
        // A start row with fewer than ten fields matches none of the update kinds below, so it is
        // ignored.
        if (r[0] == "start" && r.size() >= 10) {
            JournalEntry e;
            e.pid = pid;
            e.parentPid = std::atoi(r[2].c_str());
            e.image = r[3];
            e.commandLine = r[4];
            e.folder = r[5];
            e.showWindow = std::atoi(r[6].c_str());
            e.how = r[7];
            e.integrity = r[8];
            e.priority = r[9];
            // Stays "none" until a wait row for this pid follows.
            e.wait = "none";
            latest[pid] = out.size();
            out.push_back(std::move(e));
            continue;
        }
        auto it = latest.find(pid);
        // Rows for a pid with no earlier start are dropped.
        if (it == latest.end()) continue;
        JournalEntry& e = out[it->second];
        if (r[0] == "wait") {
            e.wait = r[2];
        } else if (r[0] == "priority") {
            e.priority = r[2];
        } else if (r[0] == "exit" && !e.exitCode) {
            e.exitCode = static_cast<uint32_t>(std::strtoul(r[2].c_str(), nullptr, 10));
        }
    }
    return out;
}

}  // namespace vantu::proc
