/*
 * Describes the archive form of account changes: a list of group modifications and a list of user
 * modifications. Each entry holds a 32-bit number and two group or two user records. Each fields()
 * returns a tuple of descriptors that gives every member an archive id and a kind.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"
#include "Y4Common/UserConfig.h"

namespace Zorv {

// Changes to users and groups; held by the set without a category id and never stored by it.
class AccountModification : public Y4Object, public BaseConfig {
public:
    // BaseConfig(1) sets the default version to 1 and leaves categoryId at 255, which means
    // unlinked.
    AccountModification() : BaseConfig(1) {}

    class GroupModification : public Y4Object {
    public:
        uint32_t item1 = 0;
        UserConfig::UserGroup item2;
        UserConfig::UserGroup item3;

        // The defaulted template parameter makes fields a template, so its body is instantiated
        // only where it is used.
        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using G = GroupModification;
            // Ids 1-3 follow member order. item2 and item3 are nested objects that carry their own
            // fields.
            return std::make_tuple(leaf<A::UINT32>(1, &G::item1), object(2, &G::item2), object(3, &G::item3));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class UserModification : public Y4Object {
    public:
        uint32_t item1 = 0;
        UserConfig::User item2;
        UserConfig::User item3;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using U = UserModification;
            return std::make_tuple(leaf<A::UINT32>(1, &U::item1), object(2, &U::item2), object(3, &U::item3));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    std::vector<GroupModification> groupModifications;
    std::vector<UserModification> userModifications;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using M = AccountModification;
        // At this level the two lists take ids 3 and 4, and ids 1 and 2 are not used.
        return std::make_tuple(objects(3, &M::groupModifications), objects(4, &M::userModifications));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
