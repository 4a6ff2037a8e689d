#pragma once

// One registry hive in memory: keys with case-insensitive, case-preserving names and typed raw values, and its
// readable text form (the hive files in <host>/registry):
//   VANTU REGISTRY HIVE 1
//   [SOFTWARE\VANTU]
//   "Path"=sz:"C:\\Program Files\\VANTU"
//   "ProgramTypes"=dword:00001000
//   @=hex(3):01,02,ff
// "sz:" and "expand_sz:" hold the text without its terminating zero; "hex(type):" holds any raw value.
// Names and texts escape \\ \" \n \r \t and other control units as \uXXXX; key names escape % and control units
// as %XXXX. A key whose full path would pass 255 bytes is headed by its parent's depth on the path of the key
// before it and its own name, "[\3\Deeper]", so the text stays linear in the tree's size however deep it is.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantu::host {

class RegistryHive {
public:
    struct Value {
        std::u16string name;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    struct Key {
        std::u16string name;
        std::map<std::u16string, std::unique_ptr<Key>> subkeys;  // by folded name, so enumeration is sorted
        std::vector<Value> values;                               // in the order they were first set

        Key* subkey(std::u16string_view name) const;
        Key& createSubkey(std::u16string_view name);
        bool removeSubkey(std::u16string_view name);
        const Value* value(std::u16string_view name) const;
        void setValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
        bool removeValue(std::u16string_view name);

    private:
        // Position of each value by folded name, so setting n values costs O(n); rebuilt when `values` was
        // changed from outside. A cache filled by lookups too: callers serialise access to a hive (the store's
        // lock), so const lookups never race.
        size_t* indexOf(std::u16string_view name) const;
        mutable std::unordered_map<std::u16string, size_t> index_;
    };

    // Windows keeps keys at most 512 levels deep; a deeper key is refused when created or read.
    static constexpr size_t kMaxDepth = 512;

    RegistryHive();
    Key& root() { return *root_; }
    const Key& root() const { return *root_; }

    // The key at a path of names below the root, or null.
    Key* find(const std::vector<std::u16string>& path) const;

    std::string serialize() const;
    // Nothing when the text is not a hive (also when a key lies deeper than kMaxDepth).
    static std::optional<RegistryHive> parse(std::string_view text);

private:
    std::unique_ptr<Key> root_;
};

// Splits a key path at backslashes, dropping empty names.
std::vector<std::u16string> splitKeyPath(std::u16string_view path);

}  // namespace vantu::host
