/*
 * Gives each crash-report test its own temporary folder, passed to the process through
 * VANTU_CRASH_DIR from SetUp to TearDown. It also has helpers that list the .dmz files found there
 * and decode one into UTF-16.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Sends crash reports of the test into a fresh folder of its own.
class CrashDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "y4crash.XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. If it fails, the ASSERT ends SetUp before dir or
        // the variable is set.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        setenv("VANTU_CRASH_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VANTU_CRASH_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::vector<std::filesystem::path> reports() const {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".dmz") found.push_back(e.path());
        return found;
    }

    // The report's text (UTF-16LE with a terminating zero unit) as UTF-16.
    static std::u16string readReport(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        // Units are built little-endian from byte pairs. An odd last byte is dropped, and the zero
        // unit stays as the text's last char16_t.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }

    std::string dir;
};
