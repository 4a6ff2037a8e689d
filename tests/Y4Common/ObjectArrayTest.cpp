// The object-array form as the setup classes use it, and reads of hostile lists.

#include <gtest/gtest.h>

#include <chrono>

#include "Y4Common/AudioAlarmConfig.h"
#include "Y4Common/AudioConfig.h"
#include "Y4Common/EventConfig.h"
#include "Y4Common/UserConfig.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

std::vector<Item> userItems(uint32_t n) { return {U32(1, n), Str(2, ""), Str(3, ""), Bool(4, false)}; }

// The array of n users as the format lays it out: flat up to 254, else in groups of 255.
Item usersArray(uint8_t id, uint32_t n) {
    std::vector<Item> children{U32(1, n)};
    if (n <= 254) {
        for (uint32_t i = 0; i < n; ++i) children.push_back(P(static_cast<uint8_t>(i + 2), userItems(i)));
    } else {
        for (uint32_t group = 0; group * 255 < n; ++group) {
            std::vector<Item> elements;
            for (uint32_t i = group * 255; i < n && i < group * 255 + 255; ++i) {
                elements.push_back(P(static_cast<uint8_t>(i % 255 + 1), userItems(i)));
            }
            children.push_back(P(static_cast<uint8_t>(group + 2), std::move(elements)));
        }
    }
    return P(id, std::move(children));
}

// A list of n elements, each spelled by element(i), laid out with groups when needed.
Item listOf(uint8_t id, uint32_t n, const std::function<std::vector<Item>(uint32_t)>& element) {
    std::vector<Item> children{U32(1, n)};
    for (uint32_t group = 0; group * 255 < n; ++group) {
        std::vector<Item> elements;
        for (uint32_t i = group * 255; i < n && i < group * 255 + 255; ++i) {
            elements.push_back(P(static_cast<uint8_t>(i % 255 + 1), element(i)));
        }
        children.push_back(P(static_cast<uint8_t>(group + 2), std::move(elements)));
    }
    return P(id, std::move(children));
}

template <class T>
int32_t damageCode(const std::vector<uint8_t>& bytes, T& object) {
    try {
        readPath(bytes, object);
    } catch (const Y4Exception& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(ObjectArrayTest, ListsOfEverySizeClass) {
    for (uint32_t n : {0u, 1u, 254u, 255u, 256u, 510u}) {
        SCOPED_TRACE(n);
        UserConfig config;
        for (uint32_t i = 0; i < n; ++i) config.users.emplace_back().item1 = i;
        const auto expected = encode({P(1, n == 0 ? std::vector<Item>{} : std::vector<Item>{usersArray(1, n)})});
        EXPECT_EQ(writtenAsPath(config), expected);

        UserConfig read;
        read.users.resize(3);
        readPath(expected, read);
        ASSERT_EQ(read.users.size(), n == 0 ? 3u : n);
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(read.users[i].item1, i);
    }
}

TEST(ObjectArrayTest, ReadObjectsRangeErrors) {
    const auto bytes = encode({usersArray(1, 4)});
    struct Case {
        uint32_t start, count;
        Y4RangeException::Range range;
    };
    for (const Case& c : std::vector<Case>{{3, 2, {1, 1, 2}}, {4, 2, {0, 3, 4}}}) {
        std::vector<uint8_t> copy = bytes;
        Y4MemoryStream s;
        s.attach(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
        Y4Archive a;
        a.open(s, false);
        std::vector<UserConfig::User> users(2);
        try {
            a.readObjects(1, users, c.start, c.count);
            FAIL() << "no range error";
        } catch (const Y4RangeException& e) {
            EXPECT_EQ(e.range().lower, c.range.lower);
            EXPECT_EQ(e.range().upper, c.range.upper);
            EXPECT_EQ(e.range().value, c.range.value);
        }
    }
}

TEST(ObjectArrayTest, NumberArrayCountMustMatchItsBytes) {
    struct Case {
        const char* name;
        Item array;
        int32_t code;
        std::vector<int8_t> read;  // the elements after a read that passed
    };
    const std::vector<Case> cases = {
        // Without element bytes the elements read as zeros, as many as the read's budget allows.
        {"count without element bytes", P(4, {U32(1, 2)}), 0, {0, 0}},
        {"count without elements beyond the budget", P(4, {U32(1, 1000000)}), Y4Archive::kDamaged, {}},
        {"count larger than elements", P(4, {U32(1, 5), Bin(2, {1, 2})}), Y4Archive::kSizeMismatch, {}},
        {"no count", P(4, {Bin(2, {1, 2})}), Y4Archive::kMissingItem, {}},
        {"empty", P(4, {U32(1, 0)}), 0, {}},
        {"count and elements", P(4, {U32(1, 2), Bin(2, {1, 2})}), 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioConfig::AudioIn in;
        EXPECT_EQ(damageCode(encode({P(1, {c.array})}), in), c.code);
        if (c.code == 0) {
            EXPECT_EQ(in.item4, c.read);
        }
    }
}

TEST(ObjectArrayTest, HostileListsAreRefusedFastInLittleMemory) {
    const auto started = std::chrono::steady_clock::now();
    {
        // 30,000 inputs, each claiming a million samples it does not hold.
        AudioConfig config;
        const auto bytes =
            encode({P(1, {listOf(2, 30000, [](uint32_t) { return std::vector<Item>{P(4, {U32(1, 1000000)})}; })})});
        EXPECT_EQ(damageCode(bytes, config), Y4Archive::kDamaged);
    }
    {
        // 30,000 schedule items, each claiming the most settings a list can hold: refused at the first missing
        // group.
        AudioAlarmConfig config;
        const auto bytes =
            encode({P(1, {listOf(1, 30000, [](uint32_t) { return std::vector<Item>{P(1, {U32(1, 64770)})}; })})});
        EXPECT_EQ(damageCode(bytes, config), Y4Archive::kNoSuchChild);
    }
    {
        // 30,000 schedule items, each claiming 254 settings it does not hold (absent elements are allowed): the
        // elements that resizing creates in one read stay within the item headers the stream holds.
        AudioAlarmConfig config;
        const auto bytes =
            encode({P(1, {listOf(1, 30000, [](uint32_t) { return std::vector<Item>{P(1, {U32(1, 254)})}; })})});
        EXPECT_EQ(damageCode(bytes, config), Y4Archive::kDamaged);
    }
    {
        // A list longer than group ids can reach.
        UserConfig config;
        EXPECT_EQ(damageCode(encode({P(1, {P(1, {U32(1, 64771)})})}), config), Y4Archive::kDamaged);
    }
    {
        // Motion items whose packed byte asks for a 65535 x 65535 grid each.
        EventConfig::Motion motion;
        const auto bytes =
            encode({P(1, {U16(3, 65535), U16(4, 65535),
                          listOf(9, 300, [](uint32_t) { return std::vector<Item>{Arr<int8_t>(2, {2})}; })})});
        EXPECT_EQ(damageCode(bytes, motion), Y4Archive::kDamaged);
    }
    // Refusals come before anything big is made; this only catches a runaway.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}
