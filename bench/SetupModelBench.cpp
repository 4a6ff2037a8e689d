// The setup model's generic field-list walk against hand-written archive calls producing the same bytes, for a set
// whose largest lists (LAN interfaces, users, groups) hold a few hundred elements.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Foundation/Y4MemoryStream.h"

namespace {

using namespace Zorv;
using Interface = NetworkConfig::Lan::NetworkInterface;

// Each of the three large lists (LAN interfaces, users and groups) gets this many elements.
constexpr int kElements = 400;

ConfigurationSet makeSet() {
    ConfigurationCategory list;
    // Twelve categories, ids 3 to 14; each has sub-kinds 1 to 21, except category 5, which has
    // only sub-kinds 1 and 2.
    for (uint8_t id = 3; id <= 14; ++id) {
        ConfigurationCategory::Category entry;
        entry.id = id;
        // The network lists its common settings and the LAN, the part that grows.
        const uint8_t last = id == 5 ? 2 : 21;
        for (uint8_t sub = 1; sub <= last; ++sub) entry.addSubKind(sub);
        list.categories.push_back(entry);
    }
    ConfigurationSet set;
    set.setCategories(list);
    for (int i = 0; i < kElements; ++i) {
        Interface& nic = set.network.lan.interfaces.emplace_back();
        nic.item1 = 1;
        nic.item2 = Y4String("10.0.0." + std::to_string(i % 250));
        nic.item3 = Y4String("10.0.0.1");
        nic.item4 = Y4String("255.0.0.0");
        nic.item7 = {Y4String("10.0.0.2"), Y4String("10.0.0.3")};
        nic.item10 = Y4String("interface" + std::to_string(i + 1));
        UserConfig::User& user = set.user.users.emplace_back();
        user.item1 = static_cast<uint32_t>(i);
        user.item2 = Y4String("user" + std::to_string(i));
        UserConfig::UserGroup& group = set.user.groups.emplace_back();
        group.item2 = Y4String("group" + std::to_string(i));
        // item3 is filled and read back with a two-iterator insert, so it holds unique values: for
        // i = 1 it is {1, 2}, with two elements. The uint8_t cast wraps larger indexes, so i = 300
        // stores 44.
        group.item3 = {1, 2, static_cast<uint8_t>(i)};
    }
    set.network.lan.ports = {{7, 11001}, {8, 11002}};
    return set;
}

// ---- The same form written and read with hand-written calls for the largest classes ----

void writeInterface(Y4Archive& a, const Interface& n) {
    // Item ids 1 to 14 in order. The bytes must equal the model's own form, because roundTrip
    // aborts if they differ.
    a.writeUInt32(1, n.item1);
    a.writeObject(2, n.item2);
    a.writeObject(3, n.item3);
    a.writeObject(4, n.item4);
    a.writeObject(5, n.item5);
    a.writeObject(6, n.item6);
    // An empty item7 writes nothing. On reading, findItem(7) detects that it is absent and leaves
    // item7 untouched.
    if (!n.item7.empty()) a.writeObjects(7, n.item7.begin(), n.item7.end());
    a.writeBool(8, n.item8);
    a.writeBool(9, n.item9);
    a.writeObject(10, n.item10);
    a.writeBool(11, n.item11);
    a.writeObject(12, n.item12);
    a.writeUInt16(13, n.item13);
    a.writeUInt8(14, n.item14);
}

void readInterface(Y4Archive& a, Interface& n) {
    a.readUInt32(1, n.item1);
    a.readObject(2, n.item2);
    a.readObject(3, n.item3);
    a.readObject(4, n.item4);
    a.readObject(5, n.item5);
    a.readObject(6, n.item6);
    // The vector is sized to the stored count before readObjects reads into it.
    if (a.findItem(7, Y4Archive::PATH, 0)) {
        n.item7.resize(a.readArrayCount(7));
        a.readObjects(7, n.item7);
    }
    a.readBool(8, n.item8);
    a.readBool(9, n.item9);
    a.readObject(10, n.item10);
    a.readBool(11, n.item11);
    a.readObject(12, n.item12);
    a.readUInt16(13, n.item13);
    a.readUInt8(14, n.item14);
}

// Element wrappers whose archive form is the hand-written one.
template <class T, void (*Write)(Y4Archive&, const T&), void (*Read)(Y4Archive&, T&)>
struct Hand : Y4Object {
    T* value = nullptr;
    void writeToArchive(Y4Archive& a) const override { Write(a, *value); }
    void readFromArchive(Y4Archive& a) override { Read(a, *value); }
};

void writeUser(Y4Archive& a, const UserConfig::User& u) {
    a.writeUInt32(1, u.item1);
    a.writeObject(2, u.item2);
    a.writeObject(3, u.item3);
    a.writeBool(4, u.item4);
}
void readUser(Y4Archive& a, UserConfig::User& u) {
    a.readUInt32(1, u.item1);
    a.readObject(2, u.item2);
    a.readObject(3, u.item3);
    a.readBool(4, u.item4);
}
void writeGroup(Y4Archive& a, const UserConfig::UserGroup& g) {
    a.writeUInt32(1, g.item1);
    a.writeObject(2, g.item2);
    // The set is copied into a contiguous buffer so it can be written as one int8 array of its
    // size.
    if (!g.item3.empty()) {
        const std::vector<uint8_t> v(g.item3.begin(), g.item3.end());
        a.writeInt8Array(3, reinterpret_cast<const int8_t*>(v.data()), static_cast<uint32_t>(v.size()));
    }
}
void readGroup(Y4Archive& a, UserConfig::UserGroup& g) {
    a.readUInt32(1, g.item1);
    a.readObject(2, g.item2);
    if (a.findItem(3, Y4Archive::PATH, 0)) {
        std::vector<uint8_t> v(a.readArrayCount(3));
        // The buffer is sized to the stored count first, so it holds every element read.
        a.readInt8Array(3, reinterpret_cast<int8_t*>(v.data()), 0, 0);
        g.item3.insert(v.begin(), v.end());
    }
}

using HandInterface = Hand<Interface, writeInterface, readInterface>;
using HandUser = Hand<UserConfig::User, writeUser, readUser>;
using HandGroup = Hand<UserConfig::UserGroup, writeGroup, readGroup>;

// The wrappers hold pointers into values. Resizing values afterwards would leave them dangling,
// which is why readHand resizes each list before wrapping it.
template <class H, class T>
std::vector<H> wrap(std::vector<T>& values) {
    std::vector<H> wrapped(values.size());
    for (size_t i = 0; i < values.size(); ++i) wrapped[i].value = &values[i];
    return wrapped;
}

// The set's form with the large categories (user, and network's LAN) written by hand.
void writeHand(const ConfigurationSet& set, Y4Archive& a) {
    // The cast is needed because Hand holds a non-const pointer for reading. Writing only reads
    // through it.
    auto& mutableSet = const_cast<ConfigurationSet&>(set);
    // The header comes first, as items 255, 2 and 253, matching the model's writeToArchive.
    a.writeObject(255, set.category);
    a.writeObject(2, set.version);
    a.writeObject(253, set.validValue);
    for (const auto& entry : set.category.categories) {
        // Users go under path 6: the users array is item 1 and the groups array is item 2.
        if (entry.id == 6) {
            a.addPath(6);
            a.pathInto(6);
            auto users = wrap<HandUser>(mutableSet.user.users);
            a.writeObjects(1, users.begin(), users.end());
            auto groups = wrap<HandGroup>(mutableSet.user.groups);
            a.writeObjects(2, groups.begin(), groups.end());
            a.leavePath();
        } else if (entry.id == 5) {
            a.addPath(5);
            a.pathInto(5);
            // Sub-kinds are written in the order the entry lists them. With makeSet's sub-kinds 1
            // and 2, the common settings come before the LAN path.
            for (const auto& sub : entry.subKinds) {
                if (sub->id == 2) {
                    a.addPath(2);
                    a.pathInto(2);
                    auto nics = wrap<HandInterface>(mutableSet.network.lan.interfaces);
                    a.writeObjects(1, nics.begin(), nics.end());
                    // The ports map is split into two parallel arrays, taken in ascending key
                    // order. makeSet's ports give keys {7, 8} as item 2 and values {11001, 11002}
                    // as item 3.
                    std::vector<int32_t> keys, values;
                    for (const auto& [k, v] : set.network.lan.ports) {
                        keys.push_back(k);
                        values.push_back(v);
                    }
                    a.writeInt32Array(2, keys.data(), static_cast<uint32_t>(keys.size()));
                    a.writeInt32Array(3, values.data(), static_cast<uint32_t>(values.size()));
                    a.leavePath();
                } else if (sub->id == 1) {
                    a.writeObject(1, set.network.common);
                }
            }
            a.leavePath();
        } else if (const Y4Object* object = set.categoryObject(entry.id)) {
            a.writeObject(entry.id, *object);
        }
    }
}

void readHand(ConfigurationSet& set, Y4Archive& a) {
    a.readObject(255, set.category);
    set.relinkCategories();
    a.readObject(2, set.version);
    a.readObject(253, set.validValue);
    for (const auto& entry : set.category.categories) {
        // findItem leaves the users as they are when the archive holds no path 6.
        if (entry.id == 6 && a.findItem(6, Y4Archive::PATH, 0)) {
            a.pathInto(6);
            set.user.users.resize(a.readArrayCount(1));
            auto users = wrap<HandUser>(set.user.users);
            a.readObjects(1, users);
            set.user.groups.resize(a.readArrayCount(2));
            auto groups = wrap<HandGroup>(set.user.groups);
            a.readObjects(2, groups);
            a.leavePath();
        } else if (entry.id == 5 && a.findItem(5, Y4Archive::PATH, 0)) {
            // The network path is read in a fixed order: common settings at item 1, then the LAN
            // under path 2.
            a.pathInto(5);
            a.readObject(1, set.network.common);
            a.pathInto(2);
            set.network.lan.interfaces.resize(a.readArrayCount(1));
            auto nics = wrap<HandInterface>(set.network.lan.interfaces);
            a.readObjects(1, nics);
            // Keys and values are sized separately, and the loop pairs them only up to the shorter
            // count. Two of each rebuild {7: 11001, 8: 11002}.
            std::vector<int32_t> keys(a.readArrayCount(2)), values(a.readArrayCount(3));
            a.readInt32Array(2, keys.data(), 0, 0);
            a.readInt32Array(3, values.data(), 0, 0);
            set.network.lan.ports.clear();
            for (size_t i = 0; i < keys.size() && i < values.size(); ++i) set.network.lan.ports[keys[i]] = values[i];
            a.leavePath();
            // The first leavePath leaves path 2 and the second leaves path 5.
            a.leavePath();
        } else if (Y4Object* object = set.categoryObject(entry.id)) {
            a.readObject(entry.id, *object);
        }
    }
}

// Copies exactly the bytes written, from the start of the buffer up to size().
std::vector<uint8_t> bytesOf(const Y4MemoryStream& s) { return {s.buffer(), s.buffer() + s.size()}; }

template <class Write>
std::vector<uint8_t> written(const ConfigurationSet& set, Write write) {
    // The 1 MiB initial buffer is for the whole form of one set.
    Y4MemoryStream s(1 << 20, true);
    Y4Archive a;
    a.open(s, true);
    write(set, a);
    return bytesOf(s);
}

// The byte check runs once, outside timing, so both benchmarks time identical output. Each
// iteration then writes the set and reads it back into a fresh set.
void roundTrip(benchmark::State& state, bool hand) {
    const ConfigurationSet set = makeSet();
    const auto model = written(set, [](const ConfigurationSet& s, Y4Archive& a) { s.writeToArchive(a); });
    if (model != written(set, writeHand)) {
        std::cerr << "hand-written form differs from the model's\n";
        std::abort();
    }
    for (auto _ : state) {
        Y4MemoryStream s(1 << 20, true);
        Y4Archive a;
        a.open(s, true);
        if (hand) {
            writeHand(set, a);
        } else {
            set.writeToArchive(a);
        }
        // Writing leaves the position at the end of the stream, so the reader would find nothing
        // without rewinding to 0.
        s.seek(0);
        Y4Archive r;
        r.open(s, false);
        ConfigurationSet read;
        if (hand) {
            readHand(read, r);
        } else {
            read.readFromArchive(r);
        }
        // Using the read result keeps the read from being optimized away.
        benchmark::DoNotOptimize(read.user.users.size());
    }
}

// The model's generic field-list path.
void BM_SetFieldLists(benchmark::State& state) { roundTrip(state, false); }
// The hand-written path.
void BM_SetHandWritten(benchmark::State& state) { roundTrip(state, true); }

}  // namespace

BENCHMARK(BM_SetFieldLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
