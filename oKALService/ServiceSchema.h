#pragma once

#include <cstddef>
#include <vector>

#include "Brenlo/TableDefinition.h"

namespace Zorv {

// The tables of the server suite's databases, in the order of the schema table.
enum class SchemaTable {
    kTableVersion,
    kSystemLog,
    kDebugLog,
    kEventLog,
    kActionAckLog,
    kUserInfo,
    kUserGroupInfo,
    kAuthority,
    kAccessRight,
    kDeviceInfo,
    kDeviceGroupInfo,
    kDeviceGroupMap,
    kServiceInfo,
    kTimeCoverage,
    kScheduleInfo,
    kScheduleCondition,
    kScheduleConditionSourceMap,
    kScheduleConditionTargetMap,
    kScheduleEventSourceDevice,
    kScheduleEventTargetDevice,
    kScheduleAction,
    kRecordDeviceInfoMap,
    kMonitoringScheduleInfo,
    kLayout,
    kSequence,
    kStreamingDevice,
    kStreamingFixedDevice,
    kAnalyticsDevice,
    kAnalyticsOperation,
    kRecDeviceMap,
    kMapInfo,
    kBackupSchedule,
    kFederationInfo,
    kBackupDeviceMap,
    kSecondaryServiceInfo,
    kFailoverScopeInfo,
    kRecordingInfo,
    kVideoWallAgentInfo,
    kVideoWallUserInfo,
    kNetworkKeyboard,
    kUserDefinedAlarmIn,
    kExtraSetup,
    kFailoverInfo,
    kInstallinfo,
    kAutoDeleteInfo,
    kBackupSite,
    kCount
};

// The definition of one table; built on first use from static text, never changed.
const TableDefinition& schemaTable(SchemaTable table);
// All definitions in schema order.
const std::vector<TableDefinition>& schemaTables();

}  // namespace Zorv
