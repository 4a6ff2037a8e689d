// The language selector and the language step, driven by answer scripts on a fresh host.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "installer/language/TiwaneDlg.h"
#include "installer/pages/AlertDlg.h"
#include "installer/shared/LanguageIndex.h"
#include "installer/shared/Languages.h"
#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"
#include "texts/TextTables.h"

namespace {

using Zorv::LanguageIndex;
using Zorv::Translator;

class TiwaneDlgTest : public vantu::test::HostTest {
protected:
    // Translator is one shared instance, so a language chosen in a test would otherwise stay
    // active in the tests that follow.
    void TearDown() override { Translator::instance().setLanguage(0); }

    // An empty index writes nothing; on a fresh host this means no language is remembered.
    void remember(std::optional<int32_t> index) {
        if (index) {
            ASSERT_TRUE(Zorv::Languages::writeLanguage(*index));
        }
    }

    // The transcript line of a control of the selector, from its "open" listing.
    static std::string controlLine(const std::vector<std::string>& transcript, const std::string& prefix) {
        for (const std::string& line : transcript) {
            if (line.find(prefix) != std::string::npos) return line;
        }
        return {};
    }
};

// A row's position in the list and its language index can differ because a group offers only some
// languages; OEM 0 with 15 remembered opens at position 13.
TEST_F(TiwaneDlgTest, OpensWithTheRememberedOrDefaultLanguage) {
    struct Row {
        int32_t oemCode;
        std::optional<int32_t> remembered;
        int selected;    // position in the offered list
        const char* ok;  // text 281 of the language it opens with
        int32_t index;   // language index after OK
    };
    const Row rows[] = {
        {0, std::nullopt, 0, "OK", 0}, {0, 9, 0, "OK", 0},  // Danish is not offered for OEM code 0
        {0, 15, 13, "ОК", 15},         {0, 7, 7, "確定", 7}, {36, 4, 2, "Aceptar", 4}, {34, std::nullopt, 1, "확인", 5},
    };
    for (const Row& row : rows) {
        // Each row gets its own host, so a value remembered by one row cannot reach the next.
        vantu::test::TestHost rowHost;
        remember(row.remembered);
        Zorv::ScopedProductIdentity identity(row.oemCode, 7);
        // Text 281 on the OK button shows that the selector is already translated into the
        // language it opens with before anything is chosen.
        vantu::test::ScriptedUi ui(std::string("dialog Setup Language Selector\nexpect 1 ") + row.ok + "\nenter\n");
        Zorv::TiwaneDlg selector;
        EXPECT_EQ(selector.DoModal(), IDOK);
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        std::string combo = controlLine(ui.transcript(), " 1034 combo ");
        EXPECT_NE(combo.find("selected=" + std::to_string(row.selected)), std::string::npos) << combo;
        EXPECT_EQ(LanguageIndex::get(), row.index) << "OEM " << row.oemCode;
        EXPECT_EQ(selector.chosenIndex(), row.index);
    }
}

TEST_F(TiwaneDlgTest, ListsTheGroupsNativeNamesInOrder) {
    Zorv::ScopedProductIdentity identity(36, 7);
    vantu::test::ScriptedUi ui("dialog Setup Language Selector\nenter\n");
    Zorv::TiwaneDlg selector;
    selector.DoModal();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    std::string combo = controlLine(ui.transcript(), " 1034 combo ");
    // OEM 36's group lists three entries, each a native name followed by its English name in
    // parentheses, in index order 0, 2, 4.
    EXPECT_NE(combo.find("items=[\"English\",\"Français (French)\",\"Español (Spanish)\"]"), std::string::npos)
        << combo;
}

TEST_F(TiwaneDlgTest, ChoosingAnEntrySwitchesIndexAndTable) {
    struct Row {
        const char* entry;
        int32_t index;
        std::u16string ok;
    };
    const Row rows[] = {
        {"繁體中文 (Chinese-Taiwan)", 7, u"確定"},
        {"简体中文 (Chinese-PRC)", 8, u"确定"},
        {"Magyar (Hungarian)", 16, u"OK"},
        {"Deutsch (German)", 1, u"OK"},
    };
    for (const Row& row : rows) {
        Zorv::ScopedProductIdentity identity(0, 7);
        // The entry is picked by its visible text in combo 1034 and then confirmed with OK (1).
        vantu::test::ScriptedUi ui(std::string("dialog Setup Language Selector\nselect 1034 ") + row.entry +
                                   "\nclick 1\n");
        Zorv::TiwaneDlg selector;
        EXPECT_EQ(selector.DoModal(), IDOK);
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_EQ(LanguageIndex::get(), row.index) << row.entry;
        // After OK, the index, the translator's table and each translated text all switch to the
        // chosen language together.
        EXPECT_EQ(Translator::instance().table(), Zorv::textTable(row.index)) << row.entry;
        EXPECT_EQ(std::u16string(Zorv::translated(281)), row.ok) << row.entry;
        // An arbitrary text number is checked against the table directly, showing that
        // translated() reads every text from the active table.
        EXPECT_EQ(std::u16string(Zorv::translated(1693)), Zorv::textTable(row.index)[1693]);
    }
}

TEST_F(TiwaneDlgTest, ClosingKeepsTheLanguageTheSelectorOpenedWith) {
    remember(15);
    Zorv::ScopedProductIdentity identity(0, 7);
    // Polish is selected but the dialog is then closed with the close box, so the remembered 15
    // must stay in force.
    vantu::test::ScriptedUi ui("dialog Setup Language Selector\nselect 1034 Polski (Polish)\nclose\n");
    Zorv::chooseLanguage();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(LanguageIndex::get(), 15);
}

TEST_F(TiwaneDlgTest, AutoUpgradeCodesTakeKoreanWithoutASelector) {
    struct Row {
        int32_t oemCode;
        bool traced;
    };
    for (Row row : {Row{34, true}, Row{42, false}}) {
        vantu::test::TestHost rowHost;
        // English is remembered, yet both codes end up in Korean (5) without a dialog, so the
        // auto-upgrade path ignores the remembered value.
        remember(0);
        Zorv::ScopedProductIdentity identity(row.oemCode, 7);
        vantu::test::ScriptedUi ui("");  // any dialog would fail the script
        Zorv::chooseLanguage();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_EQ(LanguageIndex::get(), 5) << row.oemCode;
        EXPECT_EQ(std::u16string(Zorv::translated(61)), u"취소");
        EXPECT_EQ(rowHost.trace().find("No UI for auto upgrade") != std::string::npos, row.traced) << rowHost.trace();
        // TearDown runs only once after the whole loop, so the language is reset after each row
        // here.
        Translator::instance().setLanguage(0);
    }
}

}  // namespace

namespace {

TEST_F(TiwaneDlgTest, AlertsAfterTheSelectorComeOutInTheChosenLanguage) {
    Zorv::ScopedProductIdentity identity(0, 7);
    vantu::test::ScriptedUi ui(
        "dialog Setup Language Selector\n"
        "select 1034 繁體中文 (Chinese-Taiwan)\n"
        "click 1\n"
        "dialog oBRI\n"
        "enter\n");
    // One script drives both dialogs in turn: first the selector, then the alert that showAlert
    // opens.
    Zorv::chooseLanguage();
    EXPECT_EQ(LanguageIndex::get(), 7);
    Zorv::showAlert(Zorv::ProductIdentity::current().productName(), Zorv::translated(3009), Zorv::translated(3010), 3,
                    Zorv::translated(281), u"", u"", 0);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    std::string transcript;
    for (const std::string& line : ui.transcript()) transcript += line + "\n";
    // The heading, the start of the message and the button label must all be the Chinese-Taiwan
    // texts for 3009, 3010 and 281.
    EXPECT_NE(transcript.find("\"已安裝其他產品。\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("\"無法繼續安裝此版本。"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("button \"確定\""), std::string::npos) << transcript;
}

}  // namespace
