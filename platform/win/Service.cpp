/*
 * Implements the service control manager calls over a ServiceStore kept under the host root.
 * Manager and service handles are both ScObject entries in the handle table, told apart only by
 * whether the service name is empty. Every call on a service handle goes through withService. It
 * opens one store transaction, finds the record, and refreshes it against the process table so
 * that a service whose program ended reads as stopped. It then runs the operation and commits.
 * DeleteService only marks a record; the record leaves the store when a service handle closes
 * while it is stopped. A manager handle from OpenSCManagerW is needed before CreateServiceW or
 * OpenServiceW.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/Utf.h"
#include "platform/proc/CommandLine.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/ProcessStart.h"
#include "platform/proc/ServiceStore.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ServiceApi.h"

using vantu::host::fromUtf8;
using vantu::host::toUtf8;
using namespace vantu::proc;

namespace {

namespace fs = std::filesystem;

// One class for both handle kinds: an empty service means a manager handle, anything else names
// the service record the handle acts on.
class ScObject : public vantu::win::KernelObject {
public:
    // Host root that the store is opened on; service handles copy it from the manager they were
    // opened through, so both use the same store.
    fs::path root;
    std::string service;  // empty for the manager
    void handleClosed() override {
        // Manager handles have no record, so closing one touches nothing; the record's state is
        // read as stored, without a refresh.
        if (service.empty()) return;
        // A service marked for deletion goes once it is stopped and a handle to it closes.
        ServiceStore::Transaction t{ServiceStore(root)};
        if (ServiceRecord* r = t.find(service); r && r->markedForDelete && r->state == SERVICE_STOPPED) {
            t.remove(service);
            t.commit();
        }
    }
};

std::shared_ptr<ScObject> scOf(SC_HANDLE h, bool wantService) {
    auto o = vantu::win::HandleTable::getAs<ScObject>(reinterpret_cast<HANDLE>(h));
    // wantService true demands a service handle, false a manager handle; a handle of the wrong
    // kind fails with ERROR_INVALID_HANDLE, like an unknown handle.
    if (!o || o->service.empty() == wantService) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return o;
}

SC_HANDLE handleOf(std::shared_ptr<ScObject> o) {
    return reinterpret_cast<SC_HANDLE>(vantu::win::HandleTable::add(std::move(o)));
}

// Reduces a binary path to the file name of its first image candidate, which is the name the host
// settings are keyed by; empty when the path yields no candidate.
std::string programFileOf(const std::string& binaryPath) {
    auto candidates = imageCandidates(fromUtf8(binaryPath));
    return candidates.empty() ? std::string() : toUtf8(fileNameOf(withExeExtension(candidates.front())));
}

// Reads [programs] "<program>.<what>", e.g. "agent.exe.ignore_stop" for program "agent.exe"; no
// settings or a missing entry reads as 0, meaning off.
bool settingOn(const std::string& program, const char* what) {
    auto settings = vantu::host::HostSettings::current();
    return settings && settings->getInt("programs", program + "." + what, 0) != 0;
}

// A running service whose program is gone is stopped.
void refresh(const fs::path& root, ServiceRecord& r) {
    // Stopped records and records without a pid have no process to check.
    if (r.state == SERVICE_STOPPED || r.pid == 0) return;
    HostProcesses procs(root);
    ProcessRecord p;
    p.pid = r.pid;
    p.startTime = r.startTime;
    // The process is checked by the pid together with the start time stored when the service
    // started.
    if (procs.isAlive(p)) return;
    // When the process table holds no exit code for that process, 1067 is recorded instead.
    r.exitCode = procs.exitCodeOf(r.pid, r.startTime).value_or(1067 /* ERROR_PROCESS_ABORTED */);
    r.state = SERVICE_STOPPED;
    r.pid = 0;
    r.startTime = 0;
}

void fillStatus(const ServiceRecord& r, SERVICE_STATUS_PROCESS& s) {
    // Zeroing first leaves the checkpoint, the service-specific code and the flags at 0; only a
    // running service reports that it accepts stop, and only a stopped one reports an exit code.
    s = {};
    s.dwServiceType = r.serviceType;
    s.dwCurrentState = r.state;
    s.dwControlsAccepted = r.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    s.dwWin32ExitCode = r.state == SERVICE_STOPPED ? r.exitCode : 0;
    s.dwWaitHint = r.waitHint;
    s.dwProcessId = static_cast<DWORD>(r.pid);
}

// Runs f on the refreshed record of the handle's service inside one store transaction; f returns a Win32 code.
template <class F>
BOOL withService(SC_HANDLE h, F&& f) {
    auto o = scOf(h, true);
    if (!o) return FALSE;
    ServiceStore::Transaction t{ServiceStore(o->root)};
    ServiceRecord* r = t.find(o->service);
    if (!r) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    // The refresh comes before f, so every operation sees a program that has ended as a stopped
    // service.
    refresh(o->root, *r);
    DWORD error = f(t, *r, *o);
    // The commit also runs when f fails, so a stop found by the refresh is stored either way.
    t.commit();
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

namespace vantu::proc {

// Searches key names first and display names only after that, so a key name wins over another
// service's equal display name; with no host root the result is empty.
std::u16string serviceKeyName(const std::u16string& name) {
    auto root = host::Host::root();
    if (!root) return {};
    std::string n = toUtf8(name);
    std::vector<ServiceRecord> all = ServiceStore(*root).all();
    for (const auto& r : all)
        if (ServiceStore::sameName(r.name, n)) return fromUtf8(r.name);
    for (const auto& r : all)
        if (ServiceStore::sameName(r.displayName, n)) return fromUtf8(r.name);
    return {};
}

}  // namespace vantu::proc

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR, DWORD) {
    auto root = vantu::host::Host::root();
    // Only the local machine is served: with a host root, a non-empty machine name gives 1722, and
    // without a root the call gives ERROR_ACCESS_DENIED; the database name and access are ignored.
    if (!root || (machineName && *machineName)) {
        SetLastError(root ? 1722 /* RPC_S_SERVER_UNAVAILABLE */ : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto o = std::make_shared<ScObject>();
    o->root = *root;
    return handleOf(o);
}

SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCWSTR binaryPathName, LPCWSTR, LPDWORD, LPCWSTR,
                         LPCWSTR, LPCWSTR) {
    auto m = scOf(manager, false);
    if (!m) return nullptr;
    std::string name = serviceName ? toUtf8(vantu::host::wideString(serviceName)) : "";
    // The 256 limit counts UTF-8 bytes, not characters; any slash or backslash makes the name
    // invalid.
    if (name.empty() || name.size() > 256 || name.find_first_of("/\\") != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Start types above SERVICE_DISABLED (4) are rejected; desired access, load order group,
    // dependencies and account are not used.
    if (!binaryPathName || !*binaryPathName || startType > SERVICE_DISABLED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ServiceStore::Transaction t{ServiceStore(m->root)};
    if (ServiceRecord* existing = t.find(name)) {
        // A name still held by a service marked for deletion cannot be reused until that record is
        // removed.
        SetLastError(existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    ServiceRecord r;
    r.name = name;
    // With no display name given, the key name is used as the display name.
    r.displayName = displayName ? toUtf8(vantu::host::wideString(displayName)) : name;
    r.binaryPath = toUtf8(vantu::host::wideString(binaryPathName));
    r.serviceType = serviceType;
    r.startType = startType;
    r.errorControl = errorControl;
    t.add(r);
    // A commit that fails is reported as ERROR_ACCESS_DENIED, and no handle is made.
    if (!t.commit()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto o = std::make_shared<ScObject>();
    o->root = m->root;
    o->service = name;
    return handleOf(o);
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD) {
    auto m = scOf(manager, false);
    if (!m) return nullptr;
    if (!serviceName) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Reads the store without a transaction; the handle keeps the record's own spelling of the
    // name, not the caller's, and a service marked for deletion still opens.
    auto r = ServiceStore(m->root).get(toUtf8(vantu::host::wideString(serviceName)));
    if (!r) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    auto o = std::make_shared<ScObject>();
    o->root = m->root;
    o->service = r->name;
    return handleOf(o);
}

BOOL StartServiceW(SC_HANDLE service, DWORD, LPCWSTR*) {
    // Checks run in this order: marked for deletion, disabled, not stopped; the arguments are
    // ignored and the program runs as "Service" at system integrity.
    return withService(service, [](ServiceStore::Transaction&, ServiceRecord& r, ScObject&) -> DWORD {
        if (r.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
        if (r.startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
        if (r.state != SERVICE_STOPPED) return ERROR_SERVICE_ALREADY_RUNNING;
        StartRequest req;
        req.commandLine = fromUtf8(r.binaryPath);
        req.how = "Service";
        req.integrity = "system";
        req.service = r.name;
        StartResult result;
        if (DWORD e = startProgram(req, result)) return e;
        // The pid and start time stored here are what refresh later uses to find that the program
        // has ended.
        reapWhenEnded(result.pid);
        r.pid = result.pid;
        r.startTime = result.startTime;
        r.state = SERVICE_RUNNING;
        r.exitCode = 0;
        return 0;
    });
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    // Only STOP and INTERROGATE are accepted; any other control gives 1052, but the status is
    // still filled in.
    return withService(service, [&](ServiceStore::Transaction& t, ServiceRecord& r, ScObject& o) -> DWORD {
        SERVICE_STATUS_PROCESS s;
        DWORD error = 0;
        if (control == SERVICE_CONTROL_STOP) {
            if (r.state == SERVICE_STOPPED) {
                error = ERROR_SERVICE_NOT_ACTIVE;
            } else if (settingOn(programFileOf(r.binaryPath), "ignore_stop")) {
                error = ERROR_SERVICE_REQUEST_TIMEOUT;
            } else {
                HostProcesses procs(o.root);
                ProcessRecord p;
                p.pid = r.pid;
                p.startTime = r.startTime;
                procs.terminate(p, 0);
                // Polls the process up to 2000 times at 1 ms, about 2 s; the record is marked
                // stopped afterwards even if the process is still alive.
                for (int i = 0; i < 2000 && procs.isAlive(p); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                r.state = SERVICE_STOPPED;
                r.exitCode = 0;
                r.pid = 0;
                r.startTime = 0;
            }
        } else if (control != SERVICE_CONTROL_INTERROGATE) {
            error = 1052;  // ERROR_INVALID_SERVICE_CONTROL
        }
        fillStatus(r, s);
        // SERVICE_STATUS is the leading part of SERVICE_STATUS_PROCESS, so the first
        // sizeof(SERVICE_STATUS) bytes copy the shared fields.
        if (status) std::memcpy(status, &s, sizeof(SERVICE_STATUS));
        (void)t;
        return error;
    });
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufferSize,
                          LPDWORD bytesNeeded) {
    if (infoLevel != SC_STATUS_PROCESS_INFO) {
        SetLastError(124 /* ERROR_INVALID_LEVEL */);
        return FALSE;
    }
    // bytesNeeded is set before the buffer check, so a call that fails with
    // ERROR_INSUFFICIENT_BUFFER still tells the caller the size to use.
    if (bytesNeeded) *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    if (!buffer || bufferSize < sizeof(SERVICE_STATUS_PROCESS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return withService(service, [&](ServiceStore::Transaction&, ServiceRecord& r, ScObject&) -> DWORD {
        SERVICE_STATUS_PROCESS s;
        fillStatus(r, s);
        std::memcpy(buffer, &s, sizeof s);
        return 0;
    });
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    SERVICE_STATUS_PROCESS s;
    DWORD needed = 0;
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Goes through the extended call with a local buffer and keeps only the shared leading fields.
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s), sizeof s, &needed))
        return FALSE;
    std::memcpy(status, &s, sizeof(SERVICE_STATUS));
    return TRUE;
}

BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR, LPDWORD, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR displayName) {
    // The start type is checked before the handle is looked up; SERVICE_NO_CHANGE (0xFFFFFFFF)
    // leaves a number unchanged, and a null string leaves a path or name unchanged.
    if (startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return withService(service, [&](ServiceStore::Transaction&, ServiceRecord& r, ScObject&) -> DWORD {
        if (r.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
        if (serviceType != SERVICE_NO_CHANGE) r.serviceType = serviceType;
        if (startType != SERVICE_NO_CHANGE) r.startType = startType;
        if (errorControl != SERVICE_NO_CHANGE) r.errorControl = errorControl;
        if (binaryPathName) r.binaryPath = toUtf8(vantu::host::wideString(binaryPathName));
        if (displayName) r.displayName = toUtf8(vantu::host::wideString(displayName));
        return 0;
    });
}

BOOL DeleteService(SC_HANDLE service) {
    // Only marks the record; ScObject::handleClosed removes it once the service is stopped and a
    // handle closes; a second call fails.
    return withService(service, [](ServiceStore::Transaction&, ServiceRecord& r, ScObject&) -> DWORD {
        if (r.markedForDelete) return ERROR_SERVICE_MARKED_FOR_DELETE;
        r.markedForDelete = true;
        return 0;
    });
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    // Accepts only ScObject handles of either kind, so other kernel handles cannot be closed
    // through this call.
    if (!vantu::win::HandleTable::getAs<ScObject>(reinterpret_cast<HANDLE>(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    vantu::win::HandleTable::remove(reinterpret_cast<HANDLE>(handle));
    return TRUE;
}
