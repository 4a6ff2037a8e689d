// Each dialog kept as a resource opens as a modal dialog with its bitmaps and icons, and Escape closes it.

#include <gtest/gtest.h>

#include "platform/ui/wm/ResourceLoader.h"
#include "tests/platform/UiTestSupport.h"

namespace {

TEST(ResourceDialogs, OpenModallyAndCloseWithEscape) {
    struct Case {
        const char* module;
        UINT id;
        int imageControl;  // a control that shows an image, 0 for none
        const char* image;
        bool header;  // a header bitmap
    } cases[] = {{"Install", 137, 0, "", true},
                 {"Install", 131, 0, "", true},
                 {"Install", 133, 0, "", false},
                 {"Install", 136, 0, "", true},
                 {"Uninstall", 131, 1007, "image=#130", false},
                 {"Uninstall", 135, 0, "", false},
                 {"Uninstall", 133, 0, "", true},
                 {"Uninstall", 132, 0, "", true}};
    for (const auto& c : cases) {
        vantu::ui::setResourceModule(c.module);
        vantu::test::ScriptedUi ui("dialog *\nescape\n");
        CDialog dlg(c.id);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.module << " " << c.id;
        EXPECT_EQ(ui.finish(), 0) << c.module << " " << c.id << ": " << ui.failure();
        auto seen = ui.frontEnd().seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].templateId, static_cast<int>(c.id));
        if (c.imageControl) {
            EXPECT_EQ(seen[0].control(c.imageControl)->detail, c.image) << c.module << " " << c.id;
        }
        bool bitmap = false;
        for (const auto& ctl : seen[0].controls) bitmap |= ctl.role == "bitmap" && ctl.detail.find("image=#13") == 0;
        EXPECT_EQ(bitmap, c.header) << c.module << " " << c.id;
    }
    vantu::ui::setResourceModule("Install");
}

}  // namespace
