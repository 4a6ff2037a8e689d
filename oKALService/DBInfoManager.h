#pragma once

#include <cstdint>
#include <map>

#include "Brenlo/DBInfo.h"
#include "Y4Foundation/Y4String.h"
#include "oKALService/Singleton.h"

namespace Zorv {

// The folder of the running program with its trailing separator.
Y4String moduleFolderPath();
// The program's "profile" folder with a trailing backslash, created (when missing) by every call.
Y4String profileFolderPath();
// The database files of an owner type (1-16); empty for an owner without a file of that kind.
Y4String systemLogDBPath(int32_t ownerType);
Y4String debugLogDBPath(int32_t ownerType);
Y4String eventLogDBPath(int32_t ownerType);
Y4String configurationDBPath(int32_t ownerType);
Y4String actionAckLogDBPath(int32_t ownerType);

// The catalogue of the suite's databases: for every file of the profile folder, its tables and how it is opened.
class DBInfoManager : public Singleton<DBInfoManager> {
public:
    DBInfoManager();
    ~DBInfoManager() override;

    void initialize();
    bool hasDBInfo(const Y4String& path) const;
    // The description of a catalogued path; asserts "wrong db file name" for any other.
    DBInfo& dbInfo(const Y4String& path);

    void addServiceDBInfos(int32_t ownerType);
    void addLogDBInfos(int32_t ownerType);

private:
    struct Step;
    void runStep(const Step& step, const Y4String& path);

    std::map<Y4String, DBInfo> _catalogue;
    DBInfo _working;
    DBInfo _unknown;
};

}  // namespace Zorv
