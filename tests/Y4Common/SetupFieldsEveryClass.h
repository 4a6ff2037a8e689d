#pragma once
// Properties over every setup class through its field list: a typed test pattern, instantiated for groups of the
// classes in SetupFields*Test.cpp (one long list in one file takes minutes to compile).

#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Common/SetupFields.h"
#include "tests/Y4Common/SetupTestUtil.h"

namespace vantu::test {

using namespace Zorv;
using namespace vantu::test::tree;

template <class T>
class EveryClassTest : public ::testing::Test {};
TYPED_TEST_SUITE_P(EveryClassTest);

// Readers that change members on an empty PATH, as their older forms require (each has cases of its own).
template <class T>
constexpr bool emptyPathChanges =
    std::is_same_v<T, CameraConfig::Ptz> || std::is_same_v<T, VideoConfig::Streaming> ||
    std::is_same_v<T, EventConfig::Audio> || std::is_same_v<T, EventConfig::Motion::MotionItem>;

template <class T>
T filledObject() {
    T object;
    linkAll(object);
    setup::Filler filler;
    setup::valueFill(object, filler);
    return object;
}

TYPED_TEST_P(EveryClassTest, FilledValuesRoundTripIntoADefaultObject) {
    const TypeParam filled = filledObject<TypeParam>();
    TypeParam fresh;
    linkAll(fresh);
    // Every line of the list holds a value other than its default (lines under a condition that is off excepted).
    size_t unchanged = 0;
    std::apply([&](const auto&... f) { ((unchanged += f.equal(filled, fresh) ? 1 : 0), ...); }, TypeParam::fields());
    if constexpr (!std::is_same_v<TypeParam, RecordingConfig::Schedule>) {
        EXPECT_EQ(unchanged, 0u) << setup::dump(filled);
    }

    readPath(writtenAsPath(filled), fresh);
    EXPECT_TRUE(setup::valueEqual(filled, fresh)) << "written:\n"
                                                  << setup::dump(filled) << "read:\n"
                                                  << setup::dump(fresh);

    const TypeParam copy(filled);
    EXPECT_TRUE(setup::valueEqual(filled, copy));
}

TYPED_TEST_P(EveryClassTest, EmptyPathLeavesAFilledObjectUnchanged) {
    if constexpr (!emptyPathChanges<TypeParam>) {
        TypeParam object = filledObject<TypeParam>();
        const TypeParam before(object);
        readPath(encode({P(1)}), object);
        EXPECT_TRUE(setup::valueEqual(before, object)) << setup::dump(object);
    }
}

TYPED_TEST_P(EveryClassTest, UnlinkedCategoryWritesNothing) {
    if constexpr (std::is_base_of_v<BaseConfig, TypeParam>) {
        TypeParam object = filledObject<TypeParam>();
        object.categoryEntry = nullptr;
        const bool hasSubKinds =
            !std::is_same_v<TypeParam, UserConfig> && !std::is_same_v<TypeParam, AccountModification> &&
            !std::is_same_v<TypeParam, AudioAlarmConfig> && !std::is_same_v<TypeParam, AudioConfig> &&
            !std::is_same_v<TypeParam, AlarmOutConfig> && !std::is_same_v<TypeParam, DisplayConfig> &&
            !std::is_same_v<TypeParam, RemoteControlConfig>;
        // Categories without sub-kinds store their items whatever their entry holds.
        EXPECT_EQ(writtenAsPath(object) == encode({P(1)}), hasSubKinds);
    }
}

REGISTER_TYPED_TEST_SUITE_P(EveryClassTest, FilledValuesRoundTripIntoADefaultObject,
                            EmptyPathLeavesAFilledObjectUnchanged, UnlinkedCategoryWritesNothing);

}  // namespace vantu::test
