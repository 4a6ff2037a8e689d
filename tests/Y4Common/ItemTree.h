#pragma once

// Literal item trees and a test-only encoder of the archive's byte layout, written from the format's tables and
// sharing no code with Y4Archive: fixtures are spelled as trees here and compared byte for byte with what the
// model writes.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vantu::test::tree {

struct Item {
    uint8_t id = 0;
    uint8_t type = 0;  // 0 PATH, else the leaf type
    std::vector<uint8_t> payload;
    std::vector<Item> children;
};

template <class T>
std::vector<uint8_t> le(T value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));  // the test machines are little-endian
    return bytes;
}

inline Item P(uint8_t id, std::vector<Item> children = {}) { return {id, 0, {}, std::move(children)}; }
inline Item Bool(uint8_t id, bool v) { return {id, 1, {static_cast<uint8_t>(v ? 1 : 0)}, {}}; }
inline Item I8(uint8_t id, int8_t v) { return {id, 2, le(v), {}}; }
inline Item U8(uint8_t id, uint8_t v) { return {id, 3, le(v), {}}; }
inline Item I16(uint8_t id, int16_t v) { return {id, 4, le(v), {}}; }
inline Item U16(uint8_t id, uint16_t v) { return {id, 5, le(v), {}}; }
inline Item I32(uint8_t id, int32_t v) { return {id, 6, le(v), {}}; }
inline Item U32(uint8_t id, uint32_t v) { return {id, 7, le(v), {}}; }
inline Item I64(uint8_t id, int64_t v) { return {id, 8, le(v), {}}; }
inline Item U64(uint8_t id, uint64_t v) { return {id, 9, le(v), {}}; }
inline Item F32(uint8_t id, float v) { return {id, 10, le(v), {}}; }
inline Item F64(uint8_t id, double v) { return {id, 11, le(v), {}}; }
inline Item Bin(uint8_t id, std::vector<uint8_t> bytes) { return {id, 12, std::move(bytes), {}}; }

// A text: item 1 UINT16 its UTF-8 length, item 2 the bytes when there are any.
inline Item Str(uint8_t id, const std::string& utf8) {
    std::vector<Item> children{U16(1, static_cast<uint16_t>(utf8.size()))};
    if (!utf8.empty()) children.push_back(Bin(2, std::vector<uint8_t>(utf8.begin(), utf8.end())));
    return P(id, std::move(children));
}

// A number array: item 1 UINT32 count, item 2 the elements.
template <class T>
Item Arr(uint8_t id, std::initializer_list<T> values) {
    std::vector<uint8_t> bytes;
    for (T v : values) {
        const auto b = le(v);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return P(id, {U32(1, static_cast<uint32_t>(values.size())), Bin(2, std::move(bytes))});
}

// An object array of up to 254 elements: item 1 the count, element i in PATH i + 2.
inline Item Objs(uint8_t id, std::vector<std::vector<Item>> elements) {
    std::vector<Item> children{U32(1, static_cast<uint32_t>(elements.size()))};
    uint8_t elementId = 2;
    for (auto& e : elements) children.push_back(P(elementId++, std::move(e)));
    return P(id, std::move(children));
}

class Encoder {
public:
    std::vector<uint8_t> out;

    // The archive header and the root holding children after `prefix` zero bytes, all positions counted from the
    // stream's start (prefix included).
    std::vector<uint8_t> encode(const std::vector<Item>& children, size_t prefix = 0) {
        out.assign(prefix, 0);
        const uint8_t header[] = {0x47, 0x91, 0x56, 0x63, 0x01};
        out.insert(out.end(), header, header + sizeof header);
        out.resize(prefix + 20, 0);
        const size_t root = out.size();
        out.resize(prefix + 30, 0);
        put32(root + 6, emit(children));
        return out;
    }

private:
    void put32(size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

    // Appends the items depth first; returns the position of the first one (0 when none).
    uint32_t emit(const std::vector<Item>& items) {
        uint32_t first = 0;
        size_t previous = 0;
        for (const Item& item : items) {
            const size_t at = out.size();
            if (first == 0) first = static_cast<uint32_t>(at);
            if (previous != 0) put32(previous + 2, static_cast<uint32_t>(at));
            previous = at;
            out.push_back(item.id);
            out.push_back(item.type);
            out.resize(at + 10, 0);
            if (item.type == 0) {
                put32(at + 6, emit(item.children));
            } else {
                put32(at + 6, static_cast<uint32_t>(item.payload.size()));
                out.insert(out.end(), item.payload.begin(), item.payload.end());
            }
        }
        return first;
    }
};

inline std::vector<uint8_t> encode(const std::vector<Item>& rootChildren, size_t prefix = 0) {
    return Encoder().encode(rootChildren, prefix);
}

// Adler-32 spelled out: sums reduced every 5550 bytes and at the end.
inline uint32_t adler(const std::vector<uint8_t>& bytes, size_t from) {
    uint64_t s1 = 1, s2 = 0;
    size_t run = 0;
    for (size_t i = from; i < bytes.size(); ++i) {
        if (run == 5550) {
            s1 %= 65521;
            s2 %= 65521;
            run = 0;
        }
        s1 += bytes[i];
        s2 += s1;
        ++run;
    }
    return static_cast<uint32_t>((s2 % 65521) * 65536 + s1 % 65521);
}

// A setup file: magic, Adler-32 of bytes 8 on, then the archive whose positions count those 8 bytes.
inline std::vector<uint8_t> setupFile(const std::vector<Item>& root) {
    std::vector<uint8_t> bytes = encode(root, 8);
    const uint32_t magic = 0x35499004, sum = adler(bytes, 8);
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &sum, 4);
    return bytes;
}

}  // namespace vantu::test::tree
