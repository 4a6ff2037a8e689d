/*
 * Checks the compiled translation tables that textTable returns. Each table is an array of
 * char16_t pointers indexed by text id. Indices below kTextCount hold the texts, kTextCount holds
 * the end marker, and kTextCount + 1 holds a null pointer. The three tests check that layout in
 * every table, given texts in several languages, and the exact English wording the programs rely
 * on.
 */
#include <gtest/gtest.h>

#include <string>

#include "texts/TextTables.h"

namespace {

using Zorv::kTextCount;
using Zorv::kTextTableCount;
using Zorv::textTable;

// Covers every table and every id, so a language missing a single text fails here.
TEST(TextTables, EveryTableHasEveryTextTheEndMarkerAndANull) {
    for (int32_t t = 0; t < kTextTableCount; ++t) {
        const char16_t* const* table = textTable(t);
        for (int32_t id = 0; id < kTextCount; ++id) {
            // ASSERT stops the test before the next line dereferences a null entry.
            ASSERT_NE(table[id], nullptr) << "table " << t << " id " << id;
            // An empty text is caught by its first unit already being the null.
            ASSERT_NE(table[id][0], u'\0') << "table " << t << " id " << id;
        }
        // The marker must sit exactly at kTextCount, so one text too many or too few in a table
        // moves it and fails.
        EXPECT_EQ(std::u16string(table[kTextCount]), u"END_OF_STRING_TABLE") << "table " << t;
        // The trailing null pointer lets the table be walked without knowing kTextCount.
        EXPECT_EQ(table[kTextCount + 1], nullptr) << "table " << t;
    }
}

// The rows fix the language order by index: 1 German, 5 Korean, 7 and 8 the two Chinese forms, 15
// Russian, 16 Hungarian.
TEST(TextTables, TablesFollowTheLanguageOrderAndKeepEscapes) {
    struct Row {
        int32_t table;
        int32_t id;
        std::u16string text;
    };
    // Id 3000 must keep its quotes and backslashes as characters, and 3010 must keep \r\n as two
    // units, not a literal backslash sequence.
    const Row rows[] = {
        {0, 281, u"OK"},
        {0, 686, u"Korvane Service"},
        {0, 3000, u"Execute \"\\bin\\Uninstall.exe\" to uninstall manually."},
        {0, 3010,
         u"Installation of this version cannot continue.\r\nRemove the existing version of this product first."},
        {1, 61, u"Abbrechen"},
        {5, 281, u"확인"},
        {7, 281, u"確定"},
        {8, 281, u"确定"},
        {15, 61, u"Отмена"},
        {16, 61, u"Mégse"},
    };
    for (const Row& row : rows) {
        // The conversion copies up to the first null, so the whole stored text is compared, not
        // just a prefix.
        EXPECT_EQ(std::u16string(textTable(row.table)[row.id]), row.text) << "table " << row.table << " id " << row.id;
    }
    // These compare pointers, not texts: indices 17 and -1 both give the English table itself.
    EXPECT_EQ(textTable(17), textTable(0));
    EXPECT_EQ(textTable(-1), textTable(0));
}

// Every English text the programs' own code names, exactly as the programs must show it, spelling quirks included
// ("intall", "dagmaged"): a well-meant correction of the English table fails here. Text 3073, the legal warning,
// is only required to be present.
TEST(TextTables, EnglishTextsTheProgramsNameAreExact) {
    // One row per id; the expected text holds the printf conversions the programs format with,
    // such as %s, %S, %.1f and %I64d.
    struct Row {
        int32_t id;
        std::u16string text;
    };
    // Ids 3010, 3012 and 3016 hold identical text, yet each id is checked on its own. The split
    // literals for 2986 and 2993 are joined by the compiler into one text.
    const Row rows[] = {
        {18, u"Notice"},
        {61, u"Cancel"},
        {65, u"Close"},
        {281, u"OK"},
        {384, u"Setup"},
        {570, u"Next"},
        {650, u"Back"},
        {654, u"Please wait..."},
        {686, u"Korvane Service"},
        {1693, u"Volume"},
        {2516, u"Brevin Service"},
        {2975, u"%s has been installed successfully."},
        {2976, u"Click \"Close\" to exit."},
        {2977, u"Installation Complete"},
        {2979, u"Disable WS-Discovery Windows Service (FdpHost, FDResPub)"},
        {2980, u"(Note: Some devices are unable to auto-scan if WS-Discovery is in use)"},
        {2981, u"The installer is ready to install %s on your computer."},
        {2982, u"Click \"Next\" to start the installation."},
        {2983, u"Confirm Installation"},
        {2984, u"After Installation"},
        {2985, u"%s Disk Space"},
        {2986,
         u"The list below includes the drives you can install %s on along with each drive's available and required "
         u"disk space."},
        {2987, u"Required"},
        {2988, u"Disk Size"},
        {2989, u"Available"},
        {2990, u"%.1fGB of disk space is required."},
        {2991, u"%I64dMB of disk space is required."},
        {2992, u"The installer will install %s to the following folder"},
        {2993,
         u"To intall in this folder, click \"Next\". To install in a different folder, enter it below or click "
         u"\"Browse\"."},
        {2994, u"Folder :"},
        {2995, u"Browse..."},
        {2996, u"Disk Usage..."},
        {2997, u"Not enough space to install."},
        {2998, u"Select Installation Folder"},
        {2999, u"Retrieving current directory information failed."},
        {3000, u"Execute \"\\bin\\Uninstall.exe\" to uninstall manually."},
        {3001, u"Install .NET Framework failed."},
        {3002, u"Install \".NET Framework %s\" manually."},
        {3003, u"The previously installed data is NOT compatible with this product."},
        {3004, u"Please delete or rename the previous data directory(%S) before installation."},
        {3005, u"Data unpack failed."},
        {3006, u"Unable to unpack EpsaryPrograms.vpk"},
        {3007, u"Installing .NET Framework"},
        {3008, u"Checking Prerequisites"},
        {3009, u"Another product is already installed."},
        {3010, u"Installation of this version cannot continue.\r\nRemove the existing version of this product first."},
        {3011, u"Another version of the product is already installed."},
        {3012, u"Installation of this version cannot continue.\r\nRemove the existing version of this product first."},
        {3013, u"Program dagmaged!"},
        {3014, u"Remove the existing version of this product and reinstall."},
        {3015, u"A higher version of the product is already installed."},
        {3016, u"Installation of this version cannot continue.\r\nRemove the existing version of this product first."},
        {3017, u"Do you want to upgrade this product?"},
        {3018, u"A lower version of this product is already installed."},
        {3037, u"Data copy failed!"},
        {3038, u"Unable to copy previous data from \"%S\" to \"%S\"\r\nContinue anyway?"},
        {3039, u"Installation failed."},
        {3040, u"Please uninstall the existing product first and retry installing"},
        {3041, u"File access error."},
        {3042, u"Retry installation with administration account."},
        {3043, u"File(%S) access error(%d)."},
        {3044, u"Program auto start failed."},
        {3045, u"Please start programs manually."},
        {3047, u"Install \"%S.msi\" failed(%d)."},
        {3048, u"Install prerequisite failed."},
        {3049, u"Install \".NET Framework %s\" and \"VCRedist %s\" manually."},
        {3050, u"Install service failed(%d)."},
        {3051, u"Retry installation after uninstalling program."},
        {3052, u"Stop program failed."},
        {3053, u"Retry installation after manually stopping programs."},
        {3054, u"Installation stopped"},
        {3055, u"Uninstalling previous version failed."},
        {3056, u"Please uninstall the previous version manually."},
        {3057, u"Data unpack failed."},
        {3058, u"Unable to unpack data to \"%S\". Package file may damaged."},
        {3059, u"Package file damaged."},
        {3060, u"Check \"%S.vpk\" file."},
        {3061, u"%s is being installed."},
        {3062, u"Copying previous data..."},
        {3063, u"Initializing program..."},
        {3064, u"Installing %s"},
        {3065, u"Installing prerequisite files..."},
        {3066, u"Installing Services..."},
        {3067, u"Stopping Previous programs..."},
        {3068, u"Uninstalling Previous version..."},
        {3069, u"Unpacking packages..."},
        {3070, u"Installing \"%s.vpk\"..."},
        {3072, u"Choose setup operation."},
        {3074, u"The installer will guide you through the steps required to install %s on your computer."},
        {3075, u"Welcome to the %s Setup Wizard"},
        {3081, u"Install"},
        {3082, u"Remove"},
        {3083, u"Repair"},
        {3084, u"Upgrade"},
        {3090, u"Uninstall %s"},
        {3091, u"Are you sure you want to uninstall this product?"},
        {3093, u"%s has been successfully removed."},
        {3095, u"Removing %s"},
        {3096, u"%s is being removed."},
        {3097, u"Preparing to Uninstall ..."},
        {3098, u"Uninstallation Complete"},
        {3721, u"Please reinstall after rebooting system."},
    };
    // Table 0 is the English table, the same one that out-of-range indices fall back to above.
    const char16_t* const* english = textTable(0);
    // EXPECT keeps going after a mismatch, so one run lists every wrong id.
    for (const Row& r : rows) EXPECT_EQ(std::u16string(english[r.id]), r.text) << "id " << r.id;
    // The search is case-sensitive, so the warning must contain "WARNING" in capitals.
    EXPECT_NE(std::u16string(english[3073]).find(u"WARNING"), std::u16string::npos);
}

}  // namespace
