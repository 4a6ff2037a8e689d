// The dialog templates kept as resources: each reads back, and carries the control ids its dialog class uses.

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/wm/DialogTemplate.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "resources/ResourceTable.h"

namespace {

// Switches the resource module only to fetch the bytes and resets it to "Install" before parsing,
// so later cases and tests start from Install. A missing or unparsable template gives an empty
// set; otherwise the set holds the marker plus each item id, with 0xFFFF stored as -1.
std::set<int> idsOf(const std::string& module, int id) {
    vantu::ui::setResourceModule(module);
    auto bytes = vantu::ui::loadDialogResource(id);
    vantu::ui::setResourceModule("Install");
    std::set<int> ids;
    if (bytes.empty()) return ids;
    auto t = vantu::ui::parseDialogTemplate(bytes.data(), bytes.size());
    if (!t) return ids;
    // No case lists -2, so it tells "found, with none of the wanted ids" apart from "not found";
    // the 102 cases list no controls and rely on this marker alone.
    ids.insert(-2);  // marks a template that was found
    for (const auto& item : t->items) ids.insert(item.id == 0xFFFF ? -1 : item.id);
    return ids;
}

// Walks the embedded resource table, counting only entries whose path contains "/dialog/", and
// parses each as dialog text; the error string says why one failed.
TEST(ResourceDialogs, EveryTemplateReadsBack) {
    const auto* e = vantu::res::embeddedEntries();
    int dialogs = 0;
    for (size_t i = 0; i < vantu::res::embeddedCount(); ++i) {
        std::string path = e[i].path;
        if (path.find("/dialog/") == std::string::npos) continue;
        ++dialogs;
        std::string error;
        auto t =
            vantu::ui::parseDialogText(std::string_view(reinterpret_cast<const char*>(e[i].data), e[i].size), error);
        EXPECT_TRUE(t.has_value()) << path << ": " << error;
    }
    // Stops the test from passing when the path filter matched nothing.
    EXPECT_GT(dialogs, 0);
}

TEST(ResourceDialogs, ControlIdsOfTheDialogs) {
    struct Case {
        const char* module;
        int id;
        std::set<int> controls;
    } cases[] = {
        {"Install", 102, {}},
        {"Install", 137, {1, 2, 1004, 1008, 1033}},
        {"Install", 131, {1, 2, 1004, 1008, 1033, 1001, 1007, 1035, 1002, 1003}},
        {"Install", 133, {1, 1005, 1006}},
        {"Install", 136, {1, 2, 1004, 1008, 1033, 1032, 1013}},
        {"Uninstall", 102, {}},
        {"Uninstall", 131, {1, 2, 1000, 1007}},
        {"Uninstall", 135, {129}},
        {"Uninstall", 133, {1, 2, 1001, 1002, 1004, 1006, 1008}},
        {"Uninstall", 132, {1, 2, 1001, 1002, 1003, 1009}},
    };
    // This is a subset check: each template must be found and contain every listed id, while extra
    // ids in the template are allowed.
    for (const auto& c : cases) {
        auto ids = idsOf(c.module, c.id);
        EXPECT_TRUE(ids.count(-2)) << c.module << " " << c.id;
        for (int id : c.controls) EXPECT_TRUE(ids.count(id)) << c.module << " " << c.id << " control " << id;
    }
}

}  // namespace
