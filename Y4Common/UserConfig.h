/*
 * Holds the user category as two lists, users and user groups, each archived as a sequence of
 * nested objects (items 1 and 2) whose own fields() tuples give the member layout.
 */
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"

namespace Zorv {

// Category 6: users and user groups.
class UserConfig : public Y4Object, public BaseConfig {
public:
    UserConfig() : BaseConfig(1) {}

    class User : public Y4Object {
    public:
        // Starts at 0xffffffff, the largest uint32_t, rather than 0; UserGroup::item1 uses the
        // same default.
        uint32_t item1 = 0xffffffff;
        Y4String item2;
        Y4String item3;
        bool item4 = false;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT32>(1, &User::item1), object(2, &User::item2), object(3, &User::item3),
                                   leaf<A::BOOL>(4, &User::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class UserGroup : public Y4Object {
    public:
        uint32_t item1 = 0xffffffff;
        Y4String item2;
        // Being a std::set, it holds each value once and in ascending order, so a repeated value
        // collapses to one entry.
        std::set<uint8_t> item3;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT32>(1, &UserGroup::item1), object(2, &UserGroup::item2),
                                   set8<A::INT8>(3, &UserGroup::item3));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    std::vector<User> users;
    std::vector<UserGroup> groups;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        return std::make_tuple(objects(1, &UserConfig::users), objects(2, &UserConfig::groups));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
