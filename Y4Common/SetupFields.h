#pragma once

// Declarative archive form of the setup classes. Every class lists its items in write order as a tuple of field
// descriptors (fields()); one generic walker writes, reads, compares, dumps and fills (for tests) any class from its
// list. Each line names the archive item type; a line whose member does not have that type's width does not compile.
// A class's fields() is a template with a defaulted parameter (`template <class = void>`): its tuple is then built only
// in the sources that walk the class (SetupForms.cpp, which walks every one, and the tests), not in every source that
// includes the class.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Time.h"
#include "Y4Foundation/Y4TimeZone.h"

namespace Zorv::setup {

using A = Y4Archive;

// ---- Item types and their wire values ----

template <uint8_t Type>
struct Wire;
template <>
struct Wire<A::BOOL> {
    using type = bool;
};
template <>
struct Wire<A::INT8> {
    using type = int8_t;
};
template <>
struct Wire<A::UINT8> {
    using type = uint8_t;
};
template <>
struct Wire<A::INT16> {
    using type = int16_t;
};
template <>
struct Wire<A::UINT16> {
    using type = uint16_t;
};
template <>
struct Wire<A::INT32> {
    using type = int32_t;
};
template <>
struct Wire<A::UINT32> {
    using type = uint32_t;
};
template <>
struct Wire<A::FLOAT32> {
    using type = float;
};

// A member fits an item type when it has the same width and the same kind (truth value, float, integer).
template <uint8_t Type, class M>
constexpr bool fits() {
    using W = typename Wire<Type>::type;
    return sizeof(M) == sizeof(W) && std::is_same_v<M, bool> == std::is_same_v<W, bool> &&
           std::is_floating_point_v<M> == std::is_floating_point_v<W> && std::is_arithmetic_v<M>;
}

inline bool readWire(A& a, uint8_t id, bool& v) { return a.readBool(id, v); }
inline bool readWire(A& a, uint8_t id, int8_t& v) { return a.readInt8(id, v); }
inline bool readWire(A& a, uint8_t id, uint8_t& v) { return a.readUInt8(id, v); }
inline bool readWire(A& a, uint8_t id, int16_t& v) { return a.readInt16(id, v); }
inline bool readWire(A& a, uint8_t id, uint16_t& v) { return a.readUInt16(id, v); }
inline bool readWire(A& a, uint8_t id, int32_t& v) { return a.readInt32(id, v); }
inline bool readWire(A& a, uint8_t id, uint32_t& v) { return a.readUInt32(id, v); }
inline bool readWire(A& a, uint8_t id, float& v) { return a.readFloat(id, v); }
inline void writeWire(A& a, uint8_t id, bool v) { a.writeBool(id, v); }
inline void writeWire(A& a, uint8_t id, int8_t v) { a.writeInt8(id, v); }
inline void writeWire(A& a, uint8_t id, uint8_t v) { a.writeUInt8(id, v); }
inline void writeWire(A& a, uint8_t id, int16_t v) { a.writeInt16(id, v); }
inline void writeWire(A& a, uint8_t id, uint16_t v) { a.writeUInt16(id, v); }
inline void writeWire(A& a, uint8_t id, int32_t v) { a.writeInt32(id, v); }
inline void writeWire(A& a, uint8_t id, uint32_t v) { a.writeUInt32(id, v); }
inline void writeWire(A& a, uint8_t id, float v) { a.writeFloat(id, v); }

// ---- What one read may allocate ----

// A read of a model object (and everything nested in it) may create by resizing no more elements than the stream
// can hold item headers, and expand no more motion cells than the stream holds bits: lists nested in lists would
// otherwise multiply counts that each look small. The budget opens with the outermost read of an archive.
class ReadBudget {
public:
    explicit ReadBudget(A& archive);
    ~ReadBudget();
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    // Takes n new elements from the budget of the archive's current read; code kDamaged when none are left.
    static void takeElements(A& archive, uint64_t n);
    static void takeCells(A& archive, uint64_t n);

private:
    bool _owner = false;
};

[[noreturn]] void throwDamaged(const char16_t* where);

// The stored count of number array id when present (its PATH holds item 1), checked before anything is sized from
// it: element bytes (item 2), when present, must be there in full; without them the elements read as zeros within
// the read's budget. Absent array: false.
bool numberArrayCount(A& a, uint8_t id, uint64_t width, uint32_t& count);
// The stored count of object array id when present, checked against the archive's bounds and the read's budget
// for the elements that resizing from `have` to it creates.
bool objectArrayCount(A& a, uint8_t id, size_t have, uint32_t& count);

// ---- Vectors of numbers and texts (also used by the two-array maps) ----

template <class E>
constexpr uint8_t arrayTypeOf() {
    if constexpr (sizeof(E) == 1) return A::INT8;
    if constexpr (std::is_same_v<E, uint16_t>) return A::UINT16;
    if constexpr (std::is_same_v<E, int16_t>) return A::INT16;
    if constexpr (sizeof(E) == 4) return A::INT32;
    return A::PATH;
}

template <class E>
void writeVector(A& a, uint8_t id, const std::vector<E>& v) {
    if constexpr (std::is_same_v<E, Y4String>) {
        a.writeObjects(id, v.begin(), v.end());
    } else {
        static_assert(std::is_integral_v<E>);
        const uint32_t n = static_cast<uint32_t>(v.size());
        if constexpr (sizeof(E) == 1) {
            a.writeInt8Array(id, reinterpret_cast<const int8_t*>(v.data()), n);
        } else if constexpr (std::is_same_v<E, uint16_t>) {
            a.writeUInt16Array(id, v.data(), n);
        } else if constexpr (std::is_same_v<E, int16_t>) {
            a.writeInt16Array(id, v.data(), n);
        } else {
            static_assert(sizeof(E) == 4);
            a.writeInt32Array(id, reinterpret_cast<const int32_t*>(v.data()), n);
        }
    }
}

// Reads a present vector whole after resizing it to the stored count; an absent one stays as it was.
template <class E>
bool readVector(A& a, uint8_t id, std::vector<E>& v) {
    uint32_t count = 0;
    if constexpr (std::is_same_v<E, Y4String>) {
        if (!objectArrayCount(a, id, v.size(), count)) return false;
        v.resize(count);
        return a.readObjects(id, v);
    } else {
        if (!numberArrayCount(a, id, sizeof(E), count)) return false;
        v.resize(count);
        if constexpr (sizeof(E) == 1) {
            return a.readInt8Array(id, reinterpret_cast<int8_t*>(v.data()), 0, 0);
        } else if constexpr (std::is_same_v<E, uint16_t>) {
            return a.readUInt16Array(id, v.data(), 0, 0);
        } else if constexpr (std::is_same_v<E, int16_t>) {
            return a.readInt16Array(id, v.data(), 0, 0);
        } else {
            return a.readInt32Array(id, reinterpret_cast<int32_t*>(v.data()), 0, 0);
        }
    }
}

// ---- Comparing, dumping and filling values (for tests) ----

template <class T>
concept HasFields = requires {
    T::fields();
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsNumberVector : std::false_type {};
template <class T>
struct IsNumberVector<std::vector<T>> : std::is_arithmetic<T> {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T>
struct IsSet<std::set<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V>
struct IsMap<std::map<K, V>> : std::true_type {};

// Hands out distinct values; lists nested deeper than maxDepth are left empty so self-nesting classes end.
struct Filler {
    uint32_t next = 3;
    int depth = 0;
    int maxDepth = 3;
    uint32_t take() { return next++; }
};

template <class T>
bool valueEqual(const T& x, const T& y);
template <class T>
void valueDump(const T& v, std::string& out, int indent);
template <class T>
void valueFill(T& v, Filler& f);

template <class C>
bool equalFields(const C& x, const C& y) {
    return std::apply([&](const auto&... f) { return (f.equal(x, y) && ...); }, C::fields());
}
template <class C>
void dumpFields(const C& o, std::string& out, int indent) {
    std::apply([&](const auto&... f) { (f.dump(o, out, indent), ...); }, C::fields());
}
template <class C>
void fillFields(C& o, Filler& f) {
    std::apply([&](const auto&... field) { (field.fill(o, f), ...); }, C::fields());
}

inline void dumpLine(std::string& out, int indent, const std::string& text) {
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += text;
    out += '\n';
}

template <class T>
bool valueEqual(const T& x, const T& y) {
    if constexpr (HasFields<T>) {
        return equalFields(x, y);
    } else if constexpr (std::is_same_v<T, Y4TimeZone>) {
        return x.zoneId() == y.zoneId() && x.daylightMode() == y.daylightMode();
    } else if constexpr (std::is_same_v<T, Y4Time>) {
        return x.packed() == y.packed();
    } else if constexpr (std::is_same_v<T, Y4MemoryStream>) {
        return x.size() == y.size() && (x.size() == 0 || std::memcmp(x.buffer(), y.buffer(), x.size()) == 0);
    } else if constexpr (IsShared<T>::value) {
        return (!x && !y) || (x && y && valueEqual(*x, *y));
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) { return valueEqual(p, q); });
    } else if constexpr (IsMap<T>::value) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                   return p.first == q.first && valueEqual(p.second, q.second);
               });
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&x, &y, sizeof(T)) == 0;
    } else {
        return x == y;
    }
}

template <class T>
void valueDump(const T& v, std::string& out, int indent) {
    if constexpr (HasFields<T>) {
        dumpFields(v, out, indent);
    } else if constexpr (std::is_same_v<T, Y4String>) {
        dumpLine(out, indent, "\"" + v.toUtf8() + "\"");
    } else if constexpr (std::is_same_v<T, Y4TimeZone>) {
        dumpLine(out, indent, v.zoneId().toUtf8() + " mode " + std::to_string(static_cast<int>(v.daylightMode())));
    } else if constexpr (std::is_same_v<T, Y4Time>) {
        dumpLine(out, indent, "time " + std::to_string(v.packed()));
    } else if constexpr (std::is_same_v<T, Y4MemoryStream>) {
        dumpLine(out, indent, std::to_string(v.size()) + " bytes");
    } else if constexpr (IsShared<T>::value) {
        if (v) {
            valueDump(*v, out, indent);
        } else {
            dumpLine(out, indent, "null");
        }
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        size_t i = 0;
        for (const auto& e : v) {
            dumpLine(out, indent, "[" + std::to_string(i++) + "]");
            valueDump(e, out, indent + 1);
        }
    } else if constexpr (IsMap<T>::value) {
        for (const auto& [key, value] : v) {
            dumpLine(out, indent, "[" + std::to_string(key) + "]");
            valueDump(value, out, indent + 1);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        dumpLine(out, indent, std::to_string(v));
    } else {
        dumpLine(out, indent, std::to_string(static_cast<int64_t>(v)));
    }
}

template <class T>
void valueFill(T& v, Filler& f) {
    if constexpr (HasFields<T>) {
        fillFields(v, f);
    } else if constexpr (std::is_same_v<T, Y4String>) {
        v = Y4String("text " + std::to_string(f.take()));
    } else if constexpr (std::is_same_v<T, Y4TimeZone>) {
        v = Y4TimeZone(u"Europe/Berlin", true);
    } else if constexpr (std::is_same_v<T, Y4Time>) {
        v = Y4Time::fromPacked(0x1c000000u + f.take());
    } else if constexpr (std::is_same_v<T, bool>) {
        v = !v;
    } else if constexpr (std::is_floating_point_v<T>) {
        v = static_cast<T>(f.take()) + 0.5f;
    } else if constexpr (std::is_integral_v<T>) {
        T n = static_cast<T>(f.take());
        if (n == v) n = static_cast<T>(n + 1);
        v = n;
    } else if constexpr (std::is_same_v<T, Y4MemoryStream>) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(f.take()), 0xff};
        v.clear();
        v.write(bytes, sizeof bytes);
    } else if constexpr (IsNumberVector<T>::value) {
        v.clear();
        for (int i = 0; i < 3; ++i) v.push_back(static_cast<typename T::value_type>(f.take()));
    } else if constexpr (IsVector<T>::value) {
        v.clear();
        if (f.depth >= f.maxDepth) return;
        ++f.depth;
        for (int i = 0; i < 2; ++i) valueFill(v.emplace_back(), f);
        --f.depth;
    } else if constexpr (IsSet<T>::value) {
        for (int i = 0; i < 3; ++i) v.insert(static_cast<typename T::value_type>(f.take()));
    } else if constexpr (IsMap<T>::value) {
        v.clear();
        for (int i = 0; i < 2; ++i) valueFill(v[static_cast<typename T::key_type>(f.take())], f);
    } else {
        static_assert(sizeof(T) == 0, "no fill for this member type");
    }
}

// ---- Field descriptors ----

// A leaf item of type Type stored from member m.
template <uint8_t Type, class C, class M>
struct Leaf {
    static_assert(fits<Type, M>(), "member width or kind does not match the item type");
    using W = typename Wire<Type>::type;
    uint8_t id;
    M C::*m;
    void write(const C& o, A& a) const { writeWire(a, id, static_cast<W>(o.*m)); }
    void read(C& o, A& a) const {
        W v{};
        if (readWire(a, id, v)) o.*m = static_cast<M>(v);
    }
    bool equal(const C& x, const C& y) const { return valueEqual(x.*m, y.*m); }
    void dump(const C& o, std::string& out, int indent) const {
        dumpLine(out, indent, std::to_string(id) + ":");
        valueDump(o.*m, out, indent + 1);
    }
    void fill(C& o, Filler& f) const { valueFill(o.*m, f); }
};

template <uint8_t Type, class C, class M>
constexpr Leaf<Type, C, M> leaf(uint8_t id, M C::*m) {
    return {id, m};
}

// Members compared, dumped and filled like any item; shared by the field kinds below.
template <class C, class M>
struct MemberBase {
    uint8_t id;
    M C::*m;
    bool equal(const C& x, const C& y) const { return valueEqual(x.*m, y.*m); }
    void dump(const C& o, std::string& out, int indent) const {
        dumpLine(out, indent, std::to_string(id) + ":");
        valueDump(o.*m, out, indent + 1);
    }
    void fill(C& o, Filler& f) const { valueFill(o.*m, f); }
};

// A nested object in PATH id.
template <class C, class M>
struct Object : MemberBase<C, M> {
    static_assert(std::is_base_of_v<Y4Object, M>);
    void write(const C& o, A& a) const { a.writeObject(this->id, o.*(this->m)); }
    void read(C& o, A& a) const { a.readObject(this->id, o.*(this->m)); }
};
template <class C, class M>
constexpr Object<C, M> object(uint8_t id, M C::*m) {
    return {{id, m}};
}

// A packed Y4Time as a UINT32 item.
template <class C>
struct PackedTime : MemberBase<C, Y4Time> {
    void write(const C& o, A& a) const { a.writeUInt32(this->id, (o.*(this->m)).packed()); }
    void read(C& o, A& a) const {
        uint32_t v = 0;
        if (a.readUInt32(this->id, v)) o.*(this->m) = Y4Time::fromPacked(v);
    }
};
template <uint8_t Type, class C>
constexpr PackedTime<C> packedTime(uint8_t id, Y4Time C::*m) {
    static_assert(Type == A::UINT32);
    return {{id, m}};
}

// A vector of numbers as an array of item type Type; written only when not empty.
template <uint8_t Type, class C, class E>
struct Array : MemberBase<C, std::vector<E>> {
    static_assert(Type == A::INT8 || Type == A::INT16 || Type == A::UINT16 || Type == A::INT32);
    static_assert(std::is_integral_v<E> && sizeof(E) == sizeof(typename Wire<Type>::type),
                  "element width does not match the array type");
    void write(const C& o, A& a) const {
        if (!(o.*(this->m)).empty()) writeVector(a, this->id, o.*(this->m));
    }
    void read(C& o, A& a) const { readVector(a, this->id, o.*(this->m)); }
};
template <uint8_t Type, class C, class E>
constexpr Array<Type, C, E> array(uint8_t id, std::vector<E> C::*m) {
    return {{id, m}};
}

// An ordered set of 8-bit numbers as an ascending INT8 array; reading merges into the set.
template <class C>
struct Set8 : MemberBase<C, std::set<uint8_t>> {
    void write(const C& o, A& a) const {
        const auto& s = o.*(this->m);
        if (s.empty()) return;
        writeVector(a, this->id, std::vector<uint8_t>(s.begin(), s.end()));
    }
    void read(C& o, A& a) const {
        std::vector<uint8_t> v;
        if (readVector(a, this->id, v)) (o.*(this->m)).insert(v.begin(), v.end());
    }
};
template <uint8_t Type, class C>
constexpr Set8<C> set8(uint8_t id, std::set<uint8_t> C::*m) {
    static_assert(Type == A::INT8);
    return {{id, m}};
}

// An object array: a vector of objects or of shared handles; new elements come from make(owner).
template <class C, class E, class Make>
struct Objects : MemberBase<C, std::vector<E>> {
    Make make;
    void write(const C& o, A& a) const {
        const auto& v = o.*(this->m);
        if (!v.empty()) a.writeObjects(this->id, v.begin(), v.end());
    }
    void read(C& o, A& a) const {
        auto& v = o.*(this->m);
        uint32_t count = 0;
        if constexpr (IsShared<E>::value) {
            // Every handle gets a new object: the old ones may be shared with a copy of the owner.
            if (!objectArrayCount(a, this->id, 0, count)) return;
            v.clear();
            v.reserve(count);
            while (v.size() < count) v.push_back(make(o));
        } else {
            if (!objectArrayCount(a, this->id, v.size(), count)) return;
            if (count < v.size()) {
                v.resize(count);
            } else {
                v.reserve(count);
                while (v.size() < count) v.push_back(make(o));
            }
        }
        a.readObjects(this->id, v);
    }
    void fill(C& o, Filler& f) const {
        auto& v = o.*(this->m);
        v.clear();
        if (f.depth >= f.maxDepth) return;
        ++f.depth;
        for (int i = 0; i < 2; ++i) {
            v.push_back(make(o));
            if constexpr (IsShared<E>::value) {
                valueFill(*v.back(), f);
            } else {
                valueFill(v.back(), f);
            }
        }
        --f.depth;
    }
};

template <class E>
struct DefaultMake {
    template <class C>
    E operator()(const C&) const {
        if constexpr (IsShared<E>::value) {
            return std::make_shared<typename E::element_type>();
        } else {
            return E();
        }
    }
};

template <class C, class E>
constexpr Objects<C, E, DefaultMake<E>> objects(uint8_t id, std::vector<E> C::*m) {
    return {{id, m}, {}};
}
template <class C, class E, class Make>
constexpr Objects<C, E, Make> objects(uint8_t id, std::vector<E> C::*m, Make make) {
    return {{id, m}, make};
}

// How a map kept as two arrays is read back.
enum class MapRead {
    EqualCounts,  // both arrays present with equal counts, else the map is unchanged
    BothPresent,  // both arrays present; pairs up to the shorter one
    KeysPresent,  // the key array present; pairs up to the shorter one (an absent value array pairs none)
};

// An ordered map kept as a key array and a value array; written only when not empty.
template <class C, class K, class V, MapRead Rule, bool ValuesFirst>
struct Map : MemberBase<C, std::map<K, V>> {
    uint8_t keysId;
    uint8_t valuesId;
    void write(const C& o, A& a) const {
        const auto& map = o.*(this->m);
        if (map.empty()) return;
        std::vector<K> keys;
        std::vector<V> values;
        for (const auto& [k, v] : map) {
            keys.push_back(k);
            values.push_back(v);
        }
        if (ValuesFirst) writeVector(a, valuesId, values);
        writeVector(a, keysId, keys);
        if (!ValuesFirst) writeVector(a, valuesId, values);
    }
    void read(C& o, A& a) const {
        const bool haveKeys = a.findItem(keysId, A::PATH, 0);
        const bool haveValues = a.findItem(valuesId, A::PATH, 0);
        if (!haveKeys || (Rule != MapRead::KeysPresent && !haveValues)) return;
        std::vector<K> keys;
        std::vector<V> values;
        if (ValuesFirst) readVector(a, valuesId, values);
        readVector(a, keysId, keys);
        if (!ValuesFirst) readVector(a, valuesId, values);
        if (Rule == MapRead::EqualCounts && keys.size() != values.size()) return;
        auto& map = o.*(this->m);
        map.clear();
        const size_t n = std::min(keys.size(), values.size());
        for (size_t i = 0; i < n; ++i) map[keys[i]] = values[i];
    }
};
template <MapRead Rule, bool ValuesFirst, uint8_t KeyType, uint8_t ValueType, class C, class K, class V>
constexpr Map<C, K, V, Rule, ValuesFirst> map(uint8_t keysId, uint8_t valuesId, std::map<K, V> C::*m) {
    static_assert(arrayTypeOf<K>() == KeyType, "key width does not match the key array type");
    static_assert(arrayTypeOf<V>() == ValueType, "value width does not match the value array type");
    return {{keysId, m}, keysId, valuesId};
}

// A field written and read only when a condition holds: on writing, of the object; on reading, of the object and
// the archive (items read before it are already in the object).
template <class C, class F, class WriteIf, class ReadIf>
struct When {
    F field;
    WriteIf writeIf;
    ReadIf readIf;
    void write(const C& o, A& a) const {
        if (writeIf(o)) field.write(o, a);
    }
    void read(C& o, A& a) const {
        if (readIf(o, a)) field.read(o, a);
    }
    bool equal(const C& x, const C& y) const { return field.equal(x, y); }
    void dump(const C& o, std::string& out, int indent) const { field.dump(o, out, indent); }
    // Filled only where the writer will store it, so that a filled object survives a round trip.
    void fill(C& o, Filler& f) const {
        if (writeIf(o)) field.fill(o, f);
    }
};
template <class C, class F, class WriteIf, class ReadIf>
constexpr When<C, F, WriteIf, ReadIf> when(F field, WriteIf writeIf, ReadIf readIf) {
    return {field, writeIf, readIf};
}

// Irregular items of one member, written and read by hand-written functions.
template <class C, class M>
struct Hook : MemberBase<C, M> {
    void (*writer)(const C&, A&);
    void (*reader)(C&, A&);
    void (*filler)(C&, Filler&) = nullptr;
    void write(const C& o, A& a) const { writer(o, a); }
    void read(C& o, A& a) const { reader(o, a); }
    void fill(C& o, Filler& f) const {
        if (filler != nullptr) {
            filler(o, f);
        } else {
            valueFill(o.*(this->m), f);
        }
    }
};
template <class C, class M>
constexpr Hook<C, M> hook(uint8_t id, M C::*m, void (*writer)(const C&, A&), void (*reader)(C&, A&),
                          void (*filler)(C&, Filler&) = nullptr) {
    return {{id, m}, writer, reader, filler};
}

// The items of a base class, written and read in the place of this line.
template <class C, class B>
struct Base {
    void write(const C& o, A& a) const;
    void read(C& o, A& a) const;
    bool equal(const C& x, const C& y) const { return equalFields(static_cast<const B&>(x), static_cast<const B&>(y)); }
    void dump(const C& o, std::string& out, int indent) const { dumpFields(static_cast<const B&>(o), out, indent); }
    void fill(C& o, Filler& f) const { fillFields(static_cast<B&>(o), f); }
};
template <class C, class B>
constexpr Base<C, B> base() {
    static_assert(std::is_base_of_v<B, C>);
    return {};
}

// The sub-kinds of a category: the objects whose ids stand in the category entry, in the entry's order; nothing
// without an entry. Ids without a member are skipped.
template <class C, class... Members>
struct SubKinds {
    std::tuple<Object<C, Members>...> members;
    template <class Visit>
    void each(const C& o, Visit visit) const {
        if (o.categoryEntry == nullptr) return;
        for (const auto& entry : *o.categoryEntry) {
            if (!entry) continue;
            const uint8_t id = entry->id;
            std::apply([&](const auto&... f) { ((f.id == id ? visit(f) : void()), ...); }, members);
        }
    }
    void write(const C& o, A& a) const {
        each(o, [&](const auto& f) { f.write(o, a); });
    }
    void read(C& o, A& a) const {
        each(o, [&](const auto& f) { f.read(o, a); });
    }
    bool equal(const C& x, const C& y) const {
        return std::apply([&](const auto&... f) { return (f.equal(x, y) && ...); }, members);
    }
    void dump(const C& o, std::string& out, int indent) const {
        std::apply([&](const auto&... f) { (f.dump(o, out, indent), ...); }, members);
    }
    void fill(C& o, Filler& f) const {
        std::apply([&](const auto&... field) { (field.fill(o, f), ...); }, members);
    }
};
template <class C, class... Members>
constexpr SubKinds<C, Members...> subKinds(Object<C, Members>... members) {
    return {{members...}};
}

// ---- The walk ----

template <class C>
void writeFields(const C& o, A& a) {
    std::apply([&](const auto&... f) { (f.write(o, a), ...); }, C::fields());
}

template <class C>
void readFields(C& o, A& a) {
    ReadBudget budget(a);
    std::apply([&](const auto&... f) { (f.read(o, a), ...); }, C::fields());
}

template <class C, class B>
void Base<C, B>::write(const C& o, A& a) const {
    writeFields(static_cast<const B&>(o), a);
}
template <class C, class B>
void Base<C, B>::read(C& o, A& a) const {
    readFields(static_cast<B&>(o), a);
}

// A text dump of an object's items, for test failure messages.
template <class C>
std::string dump(const C& o) {
    std::string out;
    dumpFields(o, out, 0);
    return out;
}

}  // namespace Zorv::setup

// The archive operations of a class with a field list. They are only declared in the class: defined there, every
// source that includes the setup classes instantiated the walk of all of them, and compiled it wherever it emitted
// their vtables. SetupForms.cpp defines them once per class with ZORV_SETUP_ARCHIVE_FORM_OF; a class left out of it
// fails to link.
#define ZORV_SETUP_ARCHIVE_FORM                                     \
    void writeToArchive(::Zorv::Y4Archive& archive) const override; \
    void readFromArchive(::Zorv::Y4Archive& archive) override;

#define ZORV_SETUP_ARCHIVE_FORM_OF(C)                                                                        \
    void C::writeToArchive(::Zorv::Y4Archive& archive) const { ::Zorv::setup::writeFields(*this, archive); } \
    void C::readFromArchive(::Zorv::Y4Archive& archive) { ::Zorv::setup::readFields(*this, archive); }
