/*
 * Finds an embedded resource by exact path through a linear scan of the table.
 */
#include "resources/ResourceTable.h"

namespace vantu::res {

const Entry* findEntry(std::string_view path) {
    const Entry* e = embeddedEntries();
    for (size_t i = 0; i < embeddedCount(); ++i)
        if (path == e[i].path) return &e[i];
    return nullptr;
}

}  // namespace vantu::res
