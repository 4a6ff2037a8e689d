// The database version check of an upgrade: no table of the previous installation may be newer than this
// installer's catalogue says.
#include <cstdlib>
#include <map>

#include "Brenlo/SQLiteAgent.h"
#include "installer/flow/InstallDlg.h"
#include "installer/shared/Translator.h"
#include "platform/win/DebugApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"

namespace Zorv {

namespace {

// The leading decimal number of a column text, 0 when it has none, cut to 8 bits.
uint8_t versionNumber(const std::string& text) { return static_cast<uint8_t>(std::strtol(text.c_str(), nullptr, 10)); }

// The versions stored in a database's TB_TABLE_VERSION. Every error is swallowed: a file that cannot be read
// contributes what was read before the error.
void readFoundVersions(const Y4String& path, std::map<Y4String, TableVersion>& found) {
    SQLiteAgent agent;
    DBInfo info;
    info.path = path;
    info.openFlags = 1;  // read-only: the previous installation's files stay as they are
    info.encrypted = true;
    info.storageMode = 0;
    try {
        if (agent.open(info)) {
            Query query(Y4String(u"SELECT * FROM TB_TABLE_VERSION"));
            TextQueryResult result;
            agent.executeTextQuery(query, result);
            for (const std::vector<std::string>& row : result.rows) {
                if (row.size() < 6) continue;
                found[Y4String(row[0])] = TableVersion(versionNumber(row[1]), versionNumber(row[2]),
                                                       versionNumber(row[3]), versionNumber(row[4]), Y4String(row[5]));
            }
        }
        agent.close();
    } catch (const Y4Exception& e) {
        OutputDebugStringW(Y4String::formatted(u"InstallDlg: version check of %@ failed: %@", path, e.where()).c_str());
        agent.close();
    }
}

}  // namespace

bool InstallDlg::checkPreviousDatabases(const CString& previousFolder) {
    if (previousFolder.IsEmpty()) return true;
    if (previousDatabasesCompatible(previousFolder)) return true;
    Y4String message;
    auto args = y4MakeFormatArgs(Y4String(previousFolder.GetString()));
    message.vformat(translated(3004), args);
    refuse(3003, message);
    return false;
}

bool InstallDlg::previousDatabasesCompatible(const CString& previousFolder) {
    const Y4String folder(previousFolder.GetString());
    const Y4String pattern = Y4String::formatted(u"%@\\Server\\profile\\*.db", folder);
    std::vector<Y4String> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    for (const Y4String& name : names) {
        const Y4String key = profileFolderPath() + name;
        if (!dbInfoManager_.hasDBInfo(key)) continue;
        std::map<Y4String, TableVersion> expected;
        for (const TableDefinition& table : dbInfoManager_.dbInfo(key).tables)
            expected[table.tableName()] = table.version;
        std::map<Y4String, TableVersion> found;
        readFoundVersions(Y4String::formatted(u"%@\\Server\\profile\\%@", folder, name), found);
        for (const auto& [table, version] : found) {
            auto it = expected.find(table);
            if (it != expected.end() && it->second < version) return false;
        }
    }
    return true;
}

}  // namespace Zorv
