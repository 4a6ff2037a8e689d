// The build-time checker of the translation tables, run on small hand-written tables of four texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/TestPaths.h"

namespace {

// status holds pclose's raw wait status, or -1 when popen failed; the tests only compare it with
// 0.
struct Result {
    int status;
    std::string output;
};

Result runChecker(const std::string& arguments) {
    std::string data = vantu::test::sourceDir() + "/tests/data/texts/";
    // --count 4 tells the checker how many texts each table must hold. 2>&1 puts its error
    // messages into the captured output.
    std::string command = std::string(TEXTS_GEN_PATH) + " --count 4 " + arguments + " 2>&1";
    // Every "@/" becomes the data folder, e.g. "@/Enu.txt" becomes
    // "<source>/tests/data/texts/Enu.txt".
    for (size_t at = 0; (at = command.find("@/", at)) != std::string::npos;) command.replace(at, 2, data);
    Result result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 512> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
    result.status = pclose(pipe);
    return result;
}

TEST(TextTableGen, AcceptsAMatchingTranslation) {
    // Enu.txt comes first as the English reference that the other tables are checked against.
    Result r = runChecker("--check @/Enu.txt @/Deu.txt");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(TextTableGen, RefusesBrokenTables) {
    struct Row {
        const char* file;
        const char* message;
    };
    const Row rows[] = {
        {"SwappedOrder.txt", "text 1: printf conversions %d %S differ from the English %S %d"},
        {"WrongKind.txt", "text 1: printf conversions %s %d differ from the English %S %d"},
        {"MissingConversion.txt", "text 1: printf conversions %S differ"},
        {"ExtraConversion.txt", "text 0: printf conversions %d differ from the English (none)"},
        {"ChangedPrecision.txt", "text 2: printf conversions %.2f differ from the English %.1f"},
        {"LonePercent.txt", "malformed printf conversion \"%-R\""},
        {"EmptyText.txt", ":1: text 0 is empty"},
        {"MissingText.txt", "incomplete: 3 of 4 texts"},
        {"ExtraText.txt", "text id 4 beyond the last id 3"},
        {"OutOfOrder.txt", "text id 2 out of order (expected 1)"},
        {"UnknownEscape.txt", ":4: unknown escape"},
        {"BadUtf8.txt", ":2: invalid UTF-8"},
    };
    for (const Row& row : rows) {
        // Each broken table is checked after a valid pair, so its own flaw must make the run fail.
        Result r = runChecker(std::string("--check @/Enu.txt @/Deu.txt @/") + row.file);
        EXPECT_NE(r.status, 0) << row.file;
        // The message must name the offending file, not just report a failure.
        EXPECT_NE(r.output.find(row.file), std::string::npos) << row.file << ": " << r.output;
        // EXPECT instead of ASSERT lets every row report, even after one fails.
        EXPECT_NE(r.output.find(row.message), std::string::npos) << row.file << ": " << r.output;
    }
}

TEST(TextTableGen, GenerationStopsOnABrokenTableAndWritesNothing) {
    std::string out = vantu::test::binaryDir() + "/tests/texts/GenerationStops.cpp";
    // The old output is removed first, so the fopen check below sees only what this run wrote.
    std::remove(out.c_str());
    Result r = runChecker("--out " + out + " @/Enu.txt @/SwappedOrder.txt");
    EXPECT_NE(r.status, 0) << r.output;
    // A null fopen result shows the refused run created no file.
    EXPECT_EQ(std::fopen(out.c_str(), "r"), nullptr);

    // The same output path with a valid pair must now produce the file.
    r = runChecker("--out " + out + " @/Enu.txt @/Deu.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    FILE* generated = std::fopen(out.c_str(), "r");
    ASSERT_NE(generated, nullptr);
    std::string text;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), generated)) text.append(buffer.data(), n);
    std::fclose(generated);
    // The expected lines are C++ source, so quotes and backslashes appear escaped. Each literal
    // ends with an explicit \0, and %% is kept doubled.
    EXPECT_NE(text.find("u\"Done 100%% in \\\"\\\\bin\\\".\\r\\nNext\\0\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("u\"Zu 100%% fertig in \\u201E\\\\bin\\u201C.\\r\\nWeiter\\0\"\n"), std::string::npos) << text;
    // The table's end marker is written as a literal of its own.
    EXPECT_NE(text.find("u\"END_OF_STRING_TABLE\\0\"\n"), std::string::npos);
    // Where each text starts, in UTF-16 units with its null: the German quotes are one unit each.
    EXPECT_NE(text.find("kDeuStarts[5] = {0, 8, 60, 98, 133};"), std::string::npos) << text;

    // A character beyond the 16-bit range takes two units.
    r = runChecker("--out " + out + " @/Enu.txt @/Astral.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    generated = std::fopen(out.c_str(), "r");
    ASSERT_NE(generated, nullptr);
    text.clear();
    while (size_t n = fread(buffer.data(), 1, buffer.size(), generated)) text.append(buffer.data(), n);
    std::fclose(generated);
    EXPECT_NE(text.find("u\"Hinweis \\U0001F3A5\\0\"\n"), std::string::npos) << text;
    // Against kDeuStarts {0, 8, 60, 98, 133}, only text 0 grows, by 3 units, and every later start
    // shifts by 3. "Hinweis " is 8 units, U+1F3A5 adds a surrogate pair, and the null adds 1,
    // giving 11.
    EXPECT_NE(text.find("kAstralStarts[5] = {0, 11, 63, 101, 136};"), std::string::npos) << text;
}

}  // namespace
