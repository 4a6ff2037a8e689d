/*
 * Builds a map from each database file in the profile folder to a DBInfo that lists its tables and
 * how it is opened. initialize() finds the profile folder once, pins it for the path helpers, and
 * adds each owner type 1-16 in order. Every entry is a copy of one working record that each step
 * changes only in the fields it sets. Because of that, entries depend on the order of the steps,
 * even across owners. dbInfo() asserts on an unknown path and returns a reset placeholder.
 */
#include "oKALService/DBInfoManager.h"

#include <initializer_list>
#include <locale>
#include <stdexcept>

#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "oKALService/ServerSuiteConstants.h"
#include "oKALService/ServiceSchema.h"

namespace Zorv {

namespace {

constexpr int32_t kOpenFlags = 0x10006;  // read-write, create, serialized
// Size cap in KB used by most steps; owner 6's configuration uses 0x100000 and the event logs use
// 0x200000.
constexpr int32_t kDefaultCap = 0x40000;

// One row per owner type; a null name means that owner has no file of that kind.
struct OwnerFiles {
    const char16_t* systemLog;
    const char16_t* debugLog;
    const char16_t* eventLog;
    const char16_t* configuration;
    const char16_t* actionAckLog;
};

// Owner types 1-16. Owner 5's event log has a name but no catalogue entry; owner 11 has no configuration name.
constexpr OwnerFiles kOwners[16] = {
    {u"Korvane_SystemLog.db", u"Korvane_DebugLog.db", nullptr, u"Korvane_Configuration.db", nullptr},
    {u"Tessik_SystemLog.db", u"Tessik_DebugLog.db", u"Tessik_EventLog.db", u"Tessik_Configuration.db", nullptr},
    {u"Durnel_SystemLog.db", u"Durnel_DebugLog.db", nullptr, nullptr, u"Durnel_ActionAckLog.db"},
    {u"Orvath_SystemLog.db", u"Orvath_DebugLog.db", nullptr, nullptr, nullptr},
    {u"Helgrin_SystemLog.db", u"Helgrin_DebugLog.db", u"Helgrin_EventLog.db", u"Helgrin_Configuration.db", nullptr},
    {u"Nuvarre_SystemLog.db", u"Nuvarre_DebugLog.db", nullptr, u"Nuvarre_Configuration.db", nullptr},
    {u"Zephran_SystemLog.db", u"Zephran_DebugLog.db", nullptr, nullptr, nullptr},
    {u"BrevinManager_SystemLog.db", u"BrevinManager_DebugLog.db", nullptr, nullptr, nullptr},
    {u"TessikFailover_SystemLog.db", u"TessikFailover_DebugLog.db", u"TessikFailover_EventLog.db",
     u"TessikFailover_Configuration.db", nullptr},
    {u"TessikRedundant_SystemLog.db", u"TessikRedundant_DebugLog.db", u"TessikRedundant_EventLog.db",
     u"TessikRedundant_Configuration.db", nullptr},
    {u"Kelsap_SystemLog.db", u"Kelsap_DebugLog.db", nullptr, nullptr, nullptr},
    {u"Durnel_Failover_SystemLog.db", u"Durnel_Failover_DebugLog.db", nullptr, u"Durnel_Failover_Configuration.db",
     u"Durnel_Failover_ActionAckLog.db"},
    {u"Ostrel_SystemLog.db", u"Ostrel_DebugLog.db", nullptr, nullptr, nullptr},
    {u"DorvikCoordinator_SystemLog.db", u"DorvikCoordinator_DebugLog.db", nullptr,
     u"DorvikCoordinator_Configuration.db", nullptr},
    {nullptr, u"DorvikAgent_DebugLog.db", nullptr, nullptr, nullptr},
    {u"DorvikFailoverCoordinator_SystemLog.db", u"DorvikFailoverCoordinator_DebugLog.db", nullptr,
     u"DorvikFailoverCoordinator_Configuration.db", nullptr},
};

// While initialize() runs, the profile folder it found (and created) once: its every path lies in it, and neither
// the module's path nor the folder changes within the call.
thread_local const Y4String* t_profileFolder = nullptr;

// Returns empty for an owner outside 1-16 or a null name; the member pointer picks the column. For
// example, owner 3 with &OwnerFiles::actionAckLog gives "<profile>Durnel_ActionAckLog.db". Outside
// initialize() every call recomputes and recreates the folder.
Y4String pathOf(int32_t ownerType, const char16_t* OwnerFiles::*kind) {
    if (ownerType < 1 || ownerType > 16) return {};
    const char16_t* name = kOwners[ownerType - 1].*kind;
    if (name == nullptr) return {};
    return (t_profileFolder != nullptr ? *t_profileFolder : profileFolderPath()) + name;
}

using S = SchemaTable;

// Configuration tables of owners 1 and 6.
const std::initializer_list<S> kMainConfiguration = {
    S::kTableVersion,
    S::kUserInfo,
    S::kUserGroupInfo,
    S::kAuthority,
    S::kAccessRight,
    S::kDeviceInfo,
    S::kDeviceGroupInfo,
    S::kDeviceGroupMap,
    S::kServiceInfo,
    S::kTimeCoverage,
    S::kScheduleInfo,
    S::kMonitoringScheduleInfo,
    S::kScheduleCondition,
    S::kScheduleConditionSourceMap,
    S::kScheduleConditionTargetMap,
    S::kScheduleEventSourceDevice,
    S::kScheduleEventTargetDevice,
    S::kScheduleAction,
    S::kRecordDeviceInfoMap,
    S::kLayout,
    S::kSequence,
    S::kStreamingDevice,
    S::kStreamingFixedDevice,
    S::kAnalyticsDevice,
    S::kAnalyticsOperation,
    S::kRecDeviceMap,
    S::kInstallinfo,
    S::kMapInfo,
    S::kBackupSchedule,
    S::kFederationInfo,
    S::kBackupDeviceMap,
    S::kSecondaryServiceInfo,
    S::kFailoverScopeInfo,
    S::kRecordingInfo,
    S::kVideoWallAgentInfo,
    S::kVideoWallUserInfo,
    S::kNetworkKeyboard,
    S::kUserDefinedAlarmIn,
    S::kExtraSetup,
    S::kFailoverInfo,
};

// Configuration tables of owners 2, 9 and 10. Install info is absent here and is appended only by
// a step with extraInstallInfo set, which owners 9 and 10 use.
const std::initializer_list<S> kRecordingConfiguration = {
    S::kTableVersion,
    S::kUserInfo,
    S::kUserGroupInfo,
    S::kAuthority,
    S::kAccessRight,
    S::kDeviceInfo,
    S::kDeviceGroupInfo,
    S::kDeviceGroupMap,
    S::kServiceInfo,
    S::kTimeCoverage,
    S::kScheduleInfo,
    S::kScheduleCondition,
    S::kScheduleConditionSourceMap,
    S::kScheduleConditionTargetMap,
    S::kScheduleEventSourceDevice,
    S::kScheduleEventTargetDevice,
    S::kScheduleAction,
    S::kRecordDeviceInfoMap,
    S::kAutoDeleteInfo,
};

}  // namespace

// One database step: which tables and which of the fields it sets; the others keep what the previous step left.
struct DBInfoManager::Step {
    // Replaces the working table list completely; unlike the flags, tables never carry over.
    std::vector<S> tables;
    // Appends kInstallinfo after the listed tables.
    bool extraInstallInfo = false;
    int recycle = -1;  // -1: not set
    int encrypted = -1;
    int32_t maxSizeKB = 0;  // 0: not set
    // -1 leaves the working value as it was.
    int checkOnOpen = -1;
};

// Cuts after the last backslash or slash, so "C:\A\b.exe" gives "C:\A\"; a path with no separator
// comes back unchanged.
Y4String moduleFolderPath() {
    Y4String path = getModulePath();
    int32_t cut = path.findLastOf(u"\\/");
    return cut == Y4String::npos ? path : path.substring(0, cut + 1);
}

Y4String profileFolderPath() {
    // createDirectories runs on every call, which is why initialize() computes the folder once.
    Y4String path = moduleFolderPath() + u"profile" + pathSeparator;
    createDirectories(path);
    return path;
}

// Each helper reads one column of kOwners through pathOf.
Y4String systemLogDBPath(int32_t ownerType) { return pathOf(ownerType, &OwnerFiles::systemLog); }
Y4String debugLogDBPath(int32_t ownerType) { return pathOf(ownerType, &OwnerFiles::debugLog); }
Y4String eventLogDBPath(int32_t ownerType) { return pathOf(ownerType, &OwnerFiles::eventLog); }
Y4String configurationDBPath(int32_t ownerType) { return pathOf(ownerType, &OwnerFiles::configuration); }
Y4String actionAckLogDBPath(int32_t ownerType) { return pathOf(ownerType, &OwnerFiles::actionAckLog); }

DBInfoManager::DBInfoManager() {
    // kind and openFlags are set only here; runStep never changes them, so every catalogued file
    // shares them.
    _working.kind = 0;
    _working.openFlags = kOpenFlags;
    // The user's locale, unless the program chose one already (building it again costs a millisecond or two). An
    // unknown user locale must not end the program: the classic locale stays then.
    if (std::locale().name() == "C") {
        try {
            std::locale::global(std::locale(""));
        } catch (const std::runtime_error&) {
            std::locale::global(std::locale::classic());
        }
    }
}

DBInfoManager::~DBInfoManager() = default;

// The folder lives in this frame, and Scope restores the previous pointer on return or on an
// exception, so pathOf never keeps a dangling folder. The catalogue is not cleared, so a second
// call overwrites the same entries.
void DBInfoManager::initialize() {
    const Y4String folder = profileFolderPath();
    struct Scope {
        explicit Scope(const Y4String& folder) : previous(t_profileFolder) { t_profileFolder = &folder; }
        ~Scope() { t_profileFolder = previous; }
        const Y4String* previous;
    } scope(folder);
    for (int32_t owner = 1; owner <= 16; ++owner) addServiceDBInfos(owner);
}

bool DBInfoManager::hasDBInfo(const Y4String& path) const { return _catalogue.count(path) != 0; }

DBInfo& DBInfoManager::dbInfo(const Y4String& path) {
    auto it = _catalogue.find(path);
    if (it != _catalogue.end()) return it->second;
    // On an unknown path the assert handler runs, then one shared placeholder is reset and
    // returned; the next unknown lookup resets the object the previous caller still holds.
    g_y4AssertHandler(u"false", u"wrong db file name", u"Zorv::DBInfoManager::dbInfo", u"oKALService/DBInfoManager",
                      __LINE__);
    _unknown = DBInfo();
    return _unknown;
}

void DBInfoManager::runStep(const Step& step, const Y4String& path) {
    _working.tables.clear();
    _working.path = path;
    for (S table : step.tables) _working.tables.push_back(schemaTable(table));
    if (step.extraInstallInfo) _working.tables.push_back(schemaTable(S::kInstallinfo));
    // Unset fields keep the previous step's value, even across owners. For example, owner 1's
    // configuration sets encrypted, and owner 2's system log then keeps encrypted true. Owner 2's
    // event log sets checkOnOpen false, and its configuration inherits that.
    if (step.recycle >= 0) _working.recycleWhenFull = step.recycle != 0;
    if (step.encrypted >= 0) _working.encrypted = step.encrypted != 0;
    if (step.maxSizeKB != 0) _working.maxSizeKB = step.maxSizeKB;
    if (step.checkOnOpen >= 0) _working.checkOnOpen = step.checkOnOpen != 0;
    // A step without a file name (owner 11's configuration, owner 15's system log) still shapes the working
    // record for the steps after it, but nothing is stored under the empty name.
    if (!path.isEmpty()) _catalogue[path] = _working;
}

void DBInfoManager::addLogDBInfos(int32_t ownerType) {
    // Both logs recycle when full and use the default cap; encrypted and checkOnOpen are
    // inherited.
    runStep(Step{{S::kTableVersion, S::kSystemLog}, false, 1, -1, kDefaultCap, -1}, systemLogDBPath(ownerType));
    runStep(Step{{S::kTableVersion, S::kDebugLog}, false, 1, -1, kDefaultCap, -1}, debugLogDBPath(ownerType));
}

void DBInfoManager::addServiceDBInfos(int32_t ownerType) {
    // Logs come first so the type-specific steps start from their record. Owners 4, 7, 8 and 13
    // get only the two log entries, and owner 15 repeats its debug log step, which rewrites the
    // same entry.
    addLogDBInfos(ownerType);
    switch (ownerType) {
        case 1:
        case 6:
            // Both configurations do not recycle and are encrypted; owner 6 alone gets the
            // 0x100000 KB cap.
            runStep(Step{kMainConfiguration, false, 0, 1, ownerType == 6 ? 0x100000 : kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 2:
        case 9:
        case 10:
            runStep(Step{{S::kTableVersion, S::kEventLog}, false, 1, -1, 0x200000, 0}, eventLogDBPath(ownerType));
            // extraInstallInfo is true for owners 9 and 10 only, so owner 2's configuration has no
            // install info table.
            runStep(Step{kRecordingConfiguration, ownerType != 2, 0, 1, kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 3:
            runStep(Step{{S::kTableVersion, S::kActionAckLog}, false, 1, -1, kDefaultCap, -1},
                    actionAckLogDBPath(ownerType));
            break;
        case 5:
            runStep(Step{{S::kTableVersion, S::kBackupSite, S::kInstallinfo}, false, 1, 1, kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 11:
            runStep(Step{{S::kTableVersion, S::kAnalyticsDevice, S::kAnalyticsOperation}, false, 1, 1, kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 12:
            runStep(Step{{S::kTableVersion, S::kActionAckLog}, false, 1, -1, kDefaultCap, -1},
                    actionAckLogDBPath(ownerType));
            runStep(Step{{S::kTableVersion, S::kInstallinfo}, false, 1, 1, kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 14:
        case 16:
            runStep(Step{{S::kTableVersion, S::kInstallinfo}, false, 1, 1, kDefaultCap, -1},
                    configurationDBPath(ownerType));
            break;
        case 15:
            runStep(Step{{S::kTableVersion, S::kDebugLog}, false, 1, -1, kDefaultCap, -1}, debugLogDBPath(ownerType));
            break;
        default:
            break;
    }
}

}  // namespace Zorv
