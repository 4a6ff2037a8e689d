/*
 * Implements the Win32 registry calls on top of the hives kept by RegistryStore. A handle is
 * either one of the predefined root values, which resolve to a hive and a fixed path, or a number
 * from a process-wide map that records the hive, the path as stored in the hive, and the access
 * granted at open time. Each call resolves its handle to a copy of that record, checks the fault
 * settings (deny, read-only, end on write) against the full path, and then works on the hive
 * inside a RegistryStore::read or RegistryStore::write callback. Write callbacks set the changed
 * flag only when they alter the hive. Handles keep paths rather than key pointers, so a key
 * deleted by another caller is only detected when a handle to it is next used.
 */
#include "platform/win/Registry.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/HostSettings.h"
#include "platform/host/InotifyQueue.h"
#include "platform/host/RegistryStore.h"
#include "platform/host/Utf.h"

namespace {

using vantu::host::HiveId;
using vantu::host::RegistryHive;
using vantu::host::RegistryStore;
using Path = std::vector<std::u16string>;

// What a handle stands for. The path is relative to the hive root; predefined is true only for the
// root values, which changes the error findKey reports when the path is missing.
struct KeyRef {
    HiveId hive = HiveId::LocalMachine;
    Path path;
    REGSAM access = 0;
    bool predefined = false;
};

// Guards both the handle map and nextKey.
std::mutex keysMutex;
std::map<uintptr_t, KeyRef>& openKeys() {
    // Created on first use and never destroyed, so handles still resolve while static objects are
    // being destroyed.
    static auto* keys = new std::map<uintptr_t, KeyRef>();
    return *keys;
}
// Handle numbers step by 4 from this start, so the first key opened gets 0x1000000 and the second
// gets 0x1000004. Numbers are never reused within a process.
uintptr_t nextKey = 0x1000000;

// Turns generic rights into key rights. GENERIC_ALL or MAXIMUM_ALLOWED grants everything;
// GENERIC_READ|KEY_SET_VALUE yields KEY_READ|KEY_SET_VALUE.
REGSAM effectiveAccess(REGSAM access) {
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) return KEY_ALL_ACCESS;
    if (access & GENERIC_READ) access |= KEY_READ;
    if (access & GENERIC_WRITE) access |= KEY_WRITE;
    return access;
}

// Fills ref with a copy, so callers use it without holding keysMutex. The root values never enter
// the map and always carry full access.
LONG resolve(HKEY key, KeyRef& ref) {
    auto value = reinterpret_cast<uintptr_t>(key);
    if (value == 0x80000000u) {
        ref = KeyRef{HiveId::LocalMachine, {u"SOFTWARE", u"Classes"}, KEY_ALL_ACCESS, true};
        return ERROR_SUCCESS;
    }
    // 0x80000001 maps to the current-user hive root and 0x80000002 to the local-machine hive root.
    if (value == 0x80000001u || value == 0x80000002u) {
        ref = KeyRef{value == 0x80000001u ? HiveId::CurrentUser : HiveId::LocalMachine, {}, KEY_ALL_ACCESS, true};
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(keysMutex);
    auto it = openKeys().find(value);
    if (it == openKeys().end()) return ERROR_INVALID_HANDLE;
    ref = it->second;
    return ERROR_SUCCESS;
}

// Takes the record by value and moves it into the map, so the caller's copy is consumed.
HKEY addKey(KeyRef ref) {
    std::lock_guard<std::mutex> guard(keysMutex);
    uintptr_t value = nextKey;
    nextKey += 4;
    openKeys()[value] = std::move(ref);
    return reinterpret_cast<HKEY>(value);
}

// A null sub-key leaves the base path unchanged; otherwise the names produced by splitKeyPath are
// appended in order.
Path join(const Path& base, LPCWSTR subKey) {
    Path path = base;
    if (subKey != nullptr) {
        for (auto& name : vantu::host::splitKeyPath(subKey)) path.push_back(std::move(name));
    }
    return path;
}

// A fault setting such as "HKLM\SOFTWARE\VANTU" as a hive and a path.
bool parseFaultKey(const std::string& text, HiveId& hive, Path& path) {
    // The first name of the setting is the root. Root names are compared after folding case, so
    // "hklm" works as well as "HKLM".
    Path parts = vantu::host::splitKeyPath(vantu::host::fromUtf8(text));
    if (parts.empty()) return false;
    std::u16string root = vantu::host::foldCase(parts.front());
    parts.erase(parts.begin());
    if (root == u"HKLM" || root == u"HKEY_LOCAL_MACHINE") {
        hive = HiveId::LocalMachine;
    } else if (root == u"HKCU" || root == u"HKEY_CURRENT_USER") {
        hive = HiveId::CurrentUser;
    } else if (root == u"HKCR" || root == u"HKEY_CLASSES_ROOT") {
        hive = HiveId::LocalMachine;
        // Classes-root entries become local-machine paths, so they match keys reached through
        // either root.
        parts.insert(parts.begin(), {u"SOFTWARE", u"Classes"});
    } else {
        return false;
    }
    path = std::move(parts);
    return true;
}

// True when the host's settings list the key, or a key above it, under the fault name.
bool faultCovers(const char* fault, HiveId hive, const Path& path) {
    // Matching is a case-insensitive prefix test. "HKLM\SOFTWARE\VANTU" covers SOFTWARE\VANTU and
    // SOFTWARE\Vantu\Run, but not SOFTWARE. Entries that do not parse are skipped.
    for (const auto& entry : vantu::host::HostSettings::current()->getAll("faults", fault)) {
        HiveId faultHive;
        Path faultPath;
        if (!parseFaultKey(entry, faultHive, faultPath) || faultHive != hive || faultPath.size() > path.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < faultPath.size() && match; ++i) match = vantu::host::equalsNoCase(faultPath[i], path[i]);
        if (match) return true;
    }
    return false;
}

bool denied(HiveId hive, const Path& path) { return faultCovers("registry_deny", hive, path); }

// The fault "registry_end_on_write" ends the program at once, before the first value write to its key, and is
// used up by that: tests end a program at a chosen point of its work without stopping a helper that writes later.
void endOnWrite(HiveId hive, const Path& path) {
    if (!faultCovers("registry_end_on_write", hive, path)) return;
    // The fault is removed from the settings before the kill, so the next program that writes
    // under the key runs normally.
    vantu::host::HostSettings::update(
        [](vantu::host::HostSettings& s) { s.remove("faults", "registry_end_on_write"); });
    ::kill(::getpid(), SIGKILL);
}
// A denied key also counts as read-only, so a write check needs only this test.
bool readOnly(HiveId hive, const Path& path) {
    return denied(hive, path) || faultCovers("registry_readonly", hive, path);
}

// The key a handle names; ERROR_KEY_DELETED when another caller deleted the key of an open handle.
LONG findKey(const RegistryHive& hive, const KeyRef& ref, RegistryHive::Key*& key) {
    // Lookup happens inside the store callback, so the result reflects the hive as it is at this
    // moment, not as it was when the handle was opened.
    key = hive.find(ref.path);
    if (key != nullptr) return ERROR_SUCCESS;
    return ref.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

std::u16string valueName(LPCWSTR name) { return name == nullptr ? std::u16string() : std::u16string(name); }

// With a null dataSize nothing is copied or reported. With null data only the size is reported.
// Example: an 8-byte value and *dataSize 4 sets *dataSize to 8 and returns ERROR_MORE_DATA without
// copying anything.
LONG copyData(const std::vector<uint8_t>& value, LPBYTE data, LPDWORD dataSize) {
    if (dataSize == nullptr) return ERROR_SUCCESS;
    auto need = static_cast<DWORD>(value.size());
    if (data != nullptr && *dataSize < need) {
        *dataSize = need;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && need > 0) std::memcpy(data, value.data(), need);
    *dataSize = need;
    return ERROR_SUCCESS;
}

// Checks for read-only and denied paths happen before the store is touched. self means the sub-key
// added no names, so the handle's own key is the target.
LONG deleteKey(HKEY key, LPCWSTR subKey, bool tree) {
    // The host folder, the fault settings and the hive answer from one read of the host's change events.
    const vantu::host::InotifyQueue::Snapshot snapshot;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    Path path = join(ref.path, subKey);
    bool self = path.size() == ref.path.size();
    if (readOnly(ref.hive, path)) return ERROR_ACCESS_DENIED;
    // Deleting a key through its own handle without tree is refused: ERROR_ACCESS_DENIED at a hive
    // root, ERROR_INVALID_PARAMETER elsewhere.
    if (self && !tree) return path.empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
    return RegistryStore::write(ref.hive, [&](RegistryHive& hive, bool& changed) -> DWORD {
        RegistryHive::Key* base;
        if (LONG e = findKey(hive, ref, base); e != ERROR_SUCCESS) return e;
        if (self) {
            // A tree deletion without a sub-key empties the key and keeps it.
            base->subkeys.clear();
            base->values.clear();
            changed = true;
            return ERROR_SUCCESS;
        }
        // The parent is looked up afresh from the full path; a missing parent or child gives
        // ERROR_FILE_NOT_FOUND.
        Path parentPath(path.begin(), path.end() - 1);
        RegistryHive::Key* parent = hive.find(parentPath);
        RegistryHive::Key* child = parent == nullptr ? nullptr : parent->subkey(path.back());
        if (child == nullptr) return ERROR_FILE_NOT_FOUND;
        // A plain delete refuses a key that has subkeys, but a key that holds only values can be
        // deleted.
        if (!tree && !child->subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->removeSubkey(path.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

}  // namespace

// No access check is made on the parent handle. Only the deny fault can block an open, and a
// read-only fault does not.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    Path path = join(ref.path, subKey);
    if (denied(ref.hive, path)) return ERROR_ACCESS_DENIED;
    Path stored;
    LONG e = RegistryStore::read(ref.hive, [&](const RegistryHive& hive) -> DWORD {
        RegistryHive::Key* base;
        if (LONG err = findKey(hive, ref, base); err != ERROR_SUCCESS) return err;
        stored = ref.path;
        // Each step walks one name below the handle's key. The stored path takes each key's own
        // name rather than the caller's spelling, so later handles use the hive's names.
        for (size_t i = ref.path.size(); i < path.size(); ++i) {
            base = base->subkey(path[i]);
            if (base == nullptr) return ERROR_FILE_NOT_FOUND;
            stored.push_back(base->name);
        }
        return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return e;
    *result = addKey(KeyRef{ref.hive, std::move(stored), effectiveAccess(access)});
    return ERROR_SUCCESS;
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return RegOpenKeyExW(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    // A null sub-key is rejected here; callers that want the key itself pass an empty string, as
    // RegCreateKeyW does.
    if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    Path path = join(ref.path, subKey);
    if (denied(ref.hive, path)) return ERROR_ACCESS_DENIED;
    // Depth and the 255-character limit per name are checked on the whole path before any key is
    // created, so a bad request leaves the hive untouched.
    if (path.size() > RegistryHive::kMaxDepth) return ERROR_INVALID_PARAMETER;
    for (const auto& name : path) {
        if (name.size() > 255) return ERROR_INVALID_PARAMETER;
    }
    Path stored;
    bool created = false;
    LONG e = RegistryStore::write(ref.hive, [&](RegistryHive& hive, bool& changed) -> DWORD {
        RegistryHive::Key* k;
        if (LONG err = findKey(hive, ref, k); err != ERROR_SUCCESS) return err;
        stored = ref.path;
        for (size_t i = ref.path.size(); i < path.size(); ++i) {
            RegistryHive::Key* next = k->subkey(path[i]);
            if (next == nullptr) {
                // Walking existing keys needs no right. Creating a missing one needs
                // KEY_CREATE_SUB_KEY on the starting handle and a path that is not read-only; if
                // this fails part way, keys created earlier in this call stay in the hive.
                if (!(ref.access & KEY_CREATE_SUB_KEY) || readOnly(ref.hive, path)) return ERROR_ACCESS_DENIED;
                next = &k->createSubkey(path[i]);
                created = true;
                changed = true;
            }
            k = next;
            stored.push_back(k->name);
        }
        return ERROR_SUCCESS;
    });
    if (e != ERROR_SUCCESS) return e;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = addKey(KeyRef{ref.hive, std::move(stored), effectiveAccess(access)});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return RegCreateKeyExW(key, subKey == nullptr ? u"" : subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
                           nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    // Closing a root value always succeeds. Closing an unknown or already-closed handle returns
    // ERROR_INVALID_HANDLE.
    if (value >= 0x80000000u && value <= 0x80000003u) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(keysMutex);
    return openKeys().erase(value) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Nothing is buffered per handle, so flushing only checks that the handle is valid.
LONG RegFlushKey(HKEY key) {
    KeyRef ref;
    return resolve(key, ref);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    // Data without a size is rejected; a null name reads the value whose name is empty.
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    if (!(ref.access & KEY_QUERY_VALUE) || denied(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    return RegistryStore::read(ref.hive, [&](const RegistryHive& hive) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        const RegistryHive::Value* v = k->value(valueName(name));
        if (v == nullptr) return ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = v->type;
        return copyData(v->data, data, dataSize);
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    // A null buffer is allowed only with size 0, which stores an empty value.
    if (data == nullptr && dataSize > 0) return ERROR_NOACCESS;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    if (!(ref.access & KEY_SET_VALUE) || readOnly(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    // Runs after the access checks and before the store write, so a matching fault ends the
    // process with the value not yet written.
    endOnWrite(ref.hive, ref.path);
    std::vector<uint8_t> bytes(data, data + dataSize);
    return RegistryStore::write(ref.hive, [&](RegistryHive& hive, bool& changed) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        k->setValue(valueName(name), type, std::move(bytes));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    if (!(ref.access & KEY_SET_VALUE) || readOnly(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    return RegistryStore::write(ref.hive, [&](RegistryHive& hive, bool& changed) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        if (!k->removeValue(valueName(name))) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, false);
}

// The rights and reserved arguments are ignored; this behaves exactly like RegDeleteKeyW.
LONG RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM, DWORD) { return RegDeleteKeyW(key, subKey); }

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return deleteKey(key, subKey, true); }

DWORD SHDeleteKeyW(HKEY key, LPCWSTR subKey) { return static_cast<DWORD>(deleteKey(key, subKey, true)); }

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR keyClass, LPDWORD classSize,
                   PFILETIME lastWriteTime) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS) || denied(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    return RegistryStore::read(ref.hive, [&](const RegistryHive& hive) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        // index counts subkeys in the container's iteration order, so index 0 is its first entry.
        // An index past the end returns ERROR_NO_MORE_ITEMS.
        if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = k->subkeys.begin();
        std::advance(it, index);
        const std::u16string& n = it->second->name;
        // *nameSize is in characters and must leave room for the terminator: a 5-character name
        // needs 6, and on success *nameSize becomes 5. On ERROR_MORE_DATA *nameSize is left
        // unchanged.
        if (n.size() + 1 > *nameSize) return ERROR_MORE_DATA;
        n.copy(name, n.size());
        name[n.size()] = 0;
        *nameSize = static_cast<DWORD>(n.size());
        // Keys have no class or write time here, so both are reported as empty or zero.
        if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = 0;
        if (classSize != nullptr) *classSize = 0;
        if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameSize) {
    // nameSize is a by-value copy, so the caller never sees the length the enumeration writes
    // back.
    return RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    if (valueName == nullptr || valueNameSize == nullptr || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    if (!(ref.access & KEY_QUERY_VALUE) || denied(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    return RegistryStore::read(ref.hive, [&](const RegistryHive& hive) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
        // Values are enumerated in the order of the key's values vector.
        const RegistryHive::Value& v = k->values[index];
        // Same size rule as for key names. The name is written before copyData runs, so on
        // ERROR_MORE_DATA for the data the name and type are already filled in.
        if (v.name.size() + 1 > *valueNameSize) return ERROR_MORE_DATA;
        v.name.copy(valueName, v.name.size());
        valueName[v.name.size()] = 0;
        *valueNameSize = static_cast<DWORD>(v.name.size());
        if (type != nullptr) *type = v.type;
        return copyData(v.data, data, dataSize);
    });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                      LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptor, PFILETIME lastWriteTime) {
    const vantu::host::InotifyQueue::Snapshot snapshot;
    KeyRef ref;
    if (LONG e = resolve(key, ref); e != ERROR_SUCCESS) return e;
    // This needs KEY_QUERY_VALUE, as reading values does; KEY_ENUMERATE_SUB_KEYS is not required.
    if (!(ref.access & KEY_QUERY_VALUE) || denied(ref.hive, ref.path)) return ERROR_ACCESS_DENIED;
    return RegistryStore::read(ref.hive, [&](const RegistryHive& hive) -> DWORD {
        RegistryHive::Key* k;
        if (LONG e = findKey(hive, ref, k); e != ERROR_SUCCESS) return e;
        // The maxima are measured in characters for names and in bytes for data. They stay 0 for a
        // key with no subkeys or values.
        DWORD maxSub = 0, maxName = 0, maxData = 0;
        for (const auto& [folded, sub] : k->subkeys)
            maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(sub->name.size()));
        for (const auto& v : k->values) {
            maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
        }
        if (keyClass != nullptr && classSize != nullptr && *classSize > 0) keyClass[0] = 0;
        if (classSize != nullptr) *classSize = 0;
        if (subKeys != nullptr) *subKeys = static_cast<DWORD>(k->subkeys.size());
        if (maxSubKeyLength != nullptr) *maxSubKeyLength = maxSub;
        if (maxClassLength != nullptr) *maxClassLength = 0;
        if (values != nullptr) *values = static_cast<DWORD>(k->values.size());
        if (maxValueNameLength != nullptr) *maxValueNameLength = maxName;
        if (maxValueLength != nullptr) *maxValueLength = maxData;
        if (securityDescriptor != nullptr) *securityDescriptor = 0;
        if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}
