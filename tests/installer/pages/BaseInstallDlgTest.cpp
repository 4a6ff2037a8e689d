// The wizard page frame: translated title and buttons, the heading placed in its bold font, and the result code of
// each way out of a page.
#include <gtest/gtest.h>

#include <string>

#include "installer/pages/BaseInstallDlg.h"
#include "oKALService/ProductIdentity.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"

namespace {

class BaseInstallDlgTest : public vantu::test::HostTest {};

// DoModal returns only IDOK or IDCANCEL, so result() is what tells Back (1) apart from Cancel,
// Escape and the close box (0); Next and Enter give 2.
TEST_F(BaseInstallDlgTest, EachWayOutGivesItsResult) {
    struct Row {
        const char* action;
        int16_t result;
        INT_PTR modal;
    };
    const Row rows[] = {
        {"click 1", 2, IDOK},     {"enter", 2, IDOK},      {"click 1004", 1, IDCANCEL},
        {"click 2", 0, IDCANCEL}, {"escape", 0, IDCANCEL}, {"close", 0, IDCANCEL},
    };
    for (const Row& row : rows) {
        vantu::test::ScriptedUi ui(std::string("dialog oBRI\n") + row.action + "\n");
        Zorv::BaseInstallDlg page(Zorv::BaseInstallDlg::kPageTemplate);
        EXPECT_EQ(page.DoModal(), row.modal) << row.action;
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_EQ(page.result(), row.result) << row.action;
    }
}

TEST_F(BaseInstallDlgTest, FrameTextsAndHeading) {
    {
        // The frame's buttons carry their translated labels before any page content is added, and
        // Enter confirms the page through Next.
        vantu::test::ScriptedUi ui("dialog oBRI\nexpect 2 Cancel\nexpect 1004 < &Back\nexpect 1 &Next >\nenter\n");
        Zorv::BaseInstallDlg page(Zorv::BaseInstallDlg::kPageTemplate);
        page.DoModal();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        bool heading = false, focus = false;
        for (const std::string& line : ui.transcript()) {
            // The heading control starts empty at 10,10 with a 400x40 size, and Next (control 1)
            // is the control that holds the focus.
            if (line.find(" 1008 text \"\" at 10,10 400x40") != std::string::npos) heading = true;
            if (line.find(" 1 button ") != std::string::npos && line.find("focus") != std::string::npos) focus = true;
        }
        EXPECT_TRUE(heading);
        EXPECT_TRUE(focus);
    }
    // Edition 0 adds the edition word to the title.
    Zorv::ScopedProductIdentity identity(0, 0);
    // With edition 0, the title is the product name, a space and the edition name.
    EXPECT_EQ(Zorv::BaseInstallDlg::productTitle(),
              CString(std::u16string(Zorv::ProductIdentity::current().productName()) + u" " +
                      Zorv::ProductIdentity::current().editionName()));
}

}  // namespace
