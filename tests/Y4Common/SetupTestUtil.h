#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "tests/Y4Common/ItemTree.h"

namespace vantu::test {

inline std::vector<uint8_t> bytesOf(const Zorv::Y4MemoryStream& s) {
    return std::vector<uint8_t>(s.buffer(), s.buffer() + s.size());
}

// The archive bytes of an object written as PATH id of the root.
template <class T>
std::vector<uint8_t> writtenAsPath(const T& object, uint8_t id = 1) {
    Zorv::Y4MemoryStream s(256, true);
    Zorv::Y4Archive a;
    a.open(s, true);
    a.writeObject(id, object);
    return bytesOf(s);
}

// The archive bytes of an object written into the root itself.
template <class T>
std::vector<uint8_t> writtenAtRoot(const T& object) {
    Zorv::Y4MemoryStream s(256, true);
    Zorv::Y4Archive a;
    a.open(s, true);
    object.writeToArchive(a);
    return bytesOf(s);
}

// Reads PATH id of the archive held in bytes into object.
template <class T>
void readPath(const std::vector<uint8_t>& bytes, T& object, uint8_t id = 1) {
    std::vector<uint8_t> copy = bytes;
    Zorv::Y4MemoryStream s;
    s.attach(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
    Zorv::Y4Archive a;
    a.open(s, false);
    a.readObject(id, object);
}

template <class T>
void readRoot(const std::vector<uint8_t>& bytes, T& object) {
    std::vector<uint8_t> copy = bytes;
    Zorv::Y4MemoryStream s;
    s.attach(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
    Zorv::Y4Archive a;
    a.open(s, false);
    object.readFromArchive(a);
}

// A category entry listing the given sub-kind ids, kept alive for the test's objects.
inline std::shared_ptr<Zorv::ConfigurationCategory::Category::SubKinds> entryOf(std::vector<uint8_t> ids) {
    auto entry = std::make_shared<Zorv::ConfigurationCategory::Category::SubKinds>();
    for (uint8_t id : ids) {
        auto sub = std::make_shared<Zorv::ConfigurationCategory::Category>();
        sub->id = id;
        entry->push_back(sub);
    }
    return entry;
}

// Links a category object to an entry listing every sub-kind id; other classes are left alone.
template <class T>
void linkAll(T& object) {
    if constexpr (std::is_base_of_v<Zorv::BaseConfig, T>) {
        static const auto all = entryOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
        object.categoryEntry = all.get();
    }
}

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) text += "\n" + std::to_string(i) + ":";
        text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

#define EXPECT_BYTES(actual, expected)                                           \
    EXPECT_EQ((actual), (expected)) << "actual:" << ::vantu::test::hexOf(actual) \
                                    << "\nexpected:" << ::vantu::test::hexOf(expected)

}  // namespace vantu::test
