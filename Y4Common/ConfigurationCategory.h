#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// Which categories a setup has, and which sub-kinds of each.
class ConfigurationCategory : public Y4Object {
public:
    class Category : public Y4Object {
    public:
        using SubKinds = std::vector<std::shared_ptr<Category>>;

        uint8_t id = 0;
        // Copies share the sub-kind entries with their source.
        SubKinds subKinds;

        // The first sub-kind entry with this id, appended when there is none.
        std::shared_ptr<Category> subKind(uint8_t subId);
        std::shared_ptr<Category> addSubKind(uint8_t subId);

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT8>(1, &Category::id), objects(2, &Category::subKinds));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    std::vector<Category> categories;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        return std::make_tuple(objects(1, &ConfigurationCategory::categories));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
