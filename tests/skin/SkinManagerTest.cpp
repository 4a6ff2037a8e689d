// The skin kit: both skins load from the program's own resources with every colour and image, loading with no
// names removes the skin, a failed load leaves none, and releasing forgets the windows the skin was applied to.

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/Utf.h"
#include "platform/skin/SkinManager.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/win/ModuleApi.h"
#include "tests/support/TestHost.h"

namespace {

using vantu::skin::SkinManager;

// GetModuleFileNameW with a null module gives the running test binary's own path; n is the count
// of characters written, so the string is built without the trailing null.
std::u16string ownFile() {
    WCHAR module[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    return std::u16string(module, n);
}

// Checks every reading of the skin at once, so a skin left half-removed fails; `what` names the
// case in each failure message.
void expectNoSkin(const SkinManager& skin, const char* what) {
    EXPECT_FALSE(skin.loaded()) << what;
    EXPECT_EQ(skin.name(), "") << what;
    EXPECT_FALSE(skin.colours().has_value()) << what;
    EXPECT_FALSE(skin.image("Frame").has_value()) << what;
}

class SkinManagerTest : public vantu::test::HostTest {
protected:
    // SkinManager is one shared instance, so each test ends by unloading the skin and forgetting
    // skinned windows; without this a skin or window count left by one test would show up in the
    // next.
    void TearDown() override {
        SkinManager::instance().loadSkin(nullptr, nullptr);
        SkinManager::instance().removeAll();
    }
};

TEST_F(SkinManagerTest, BothSkinsLoadFromTheProgramsOwnResources) {
    auto& skin = SkinManager::instance();
    std::u16string self = ownFile();
    std::vector<std::string> titles;
    // Both INI names are looked up in the test binary's own resources, and the second is loaded
    // without unloading the first, so it must replace it.
    for (const char16_t* ini : {u"RunnerZORV.ini", u"RunnerDUVA1.ini"}) {
        ASSERT_TRUE(skin.loadSkin(self.c_str(), ini)) << vantu::host::toUtf8(ini);
        EXPECT_EQ(skin.name(), vantu::host::toUtf8(ini));
        EXPECT_TRUE(skin.colours().has_value());
        for (const char* key : {"Frame", "Button", "Header"}) {
            auto image = skin.image(key);
            ASSERT_TRUE(image.has_value()) << key;
            EXPECT_GT(image->width, 0u) << key;
            // Four bytes per pixel: a 10 by 3 image must carry exactly 120 bytes.
            EXPECT_EQ(image->rgba.size(), size_t(image->width) * image->height * 4) << key;
        }
        titles.push_back(skin.title());
    }
    // Different titles show the second load replaced the first skin instead of keeping it.
    EXPECT_NE(titles[0], titles[1]);
    // No names: the skin is removed.
    EXPECT_TRUE(skin.loadSkin(nullptr, nullptr));
    expectNoSkin(skin, "removed");
}

TEST_F(SkinManagerTest, AFailedLoadLeavesNoSkin) {
    auto& skin = SkinManager::instance();
    std::u16string self = ownFile();
    struct Case {
        const char* what;
        const char16_t* file;
        const char16_t* ini;
    } cases[] = {
        {"another program's file", u"C:\\Windows\\notepad.exe", u"RunnerZORV.ini"},
        {"an INI the program does not have", self.c_str(), u"RunnerNone.ini"},
        {"a resource that is not a skin INI", self.c_str(), u"RunnerZORV/frame.png"},
        {"no INI name", self.c_str(), nullptr},
        {"no file", nullptr, u"RunnerZORV.ini"},
    };
    for (const auto& c : cases) {
        // Each case starts from a loaded skin, so the check afterwards shows the failed load
        // removed it and not merely that nothing was ever loaded.
        ASSERT_TRUE(skin.loadSkin(self.c_str(), u"RunnerDUVA1.ini"));
        EXPECT_FALSE(skin.loadSkin(c.file, c.ini)) << c.what;
        expectNoSkin(skin, c.what);
    }
}

TEST_F(SkinManagerTest, ReleasingForgetsEveryWindowTheSkinWasAppliedTo) {
    auto& skin = SkinManager::instance();
    // Plain handle values; the test creates no real windows for them.
    auto dialog = reinterpret_cast<HWND>(0x1010), control = reinterpret_cast<HWND>(0x1020);
    // Set before any load; the end of the test checks the value survives unloading and removeAll.
    skin.setApplyOptions(15);
    EXPECT_FALSE(skin.applyTo(dialog, true));  // nothing loaded yet
    ASSERT_TRUE(skin.loadSkin(ownFile().c_str(), u"RunnerZORV.ini"));
    EXPECT_TRUE(skin.applyTo(dialog, true));
    EXPECT_TRUE(skin.applyTo(control, false));
    // Two distinct handles were applied, one as a dialog and one not, so two windows are counted.
    EXPECT_EQ(skin.skinnedWindows(), 2u);
    skin.loadSkin(nullptr, nullptr);
    skin.removeAll();
    EXPECT_EQ(skin.skinnedWindows(), 0u);
    EXPECT_EQ(skin.applyOptions(), 15u);
}

TEST(PngImage, DamagedImagesAreRefused) {
    // The embedded header image is the undamaged sample; it must decode before its damaged copies
    // mean anything.
    auto resource = vantu::ui::findResource("skin", "RunnerZORV/header.png");
    ASSERT_TRUE(resource.has_value());
    std::vector<unsigned char> bytes(resource->data, resource->data + resource->size);
    ASSERT_TRUE(vantu::skin::readPng(bytes.data(), bytes.size()).has_value());
    struct Case {
        const char* what;
        size_t size;
        size_t flip;  // index of a byte to change, or size for none
    } cases[] = {
        {"no signature", 7, 7},
        {"cut inside the header", 20, 20},
        {"cut inside the image data", bytes.size() / 2, bytes.size() / 2},
        {"header checksum wrong", bytes.size(), 29},
        {"signature wrong", bytes.size(), 1},
    };
    for (const auto& c : cases) {
        // Each case keeps only the first c.size bytes: "no signature" keeps 7, one short of the
        // 8-byte PNG signature. Index 29 is the first byte of the header chunk's CRC (8 signature,
        // 4 length, 4 type, 13 data bytes); index 1 lies inside the signature.
        std::vector<unsigned char> damaged(bytes.begin(), bytes.begin() + static_cast<long>(c.size));
        // A flip index equal to the size is past the end, so those cases are only cut; XOR with a
        // nonzero value always changes the byte.
        if (c.flip < damaged.size()) damaged[c.flip] ^= 0x5A;
        // Refused quietly: libpng prints nothing of its own.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vantu::skin::readPng(damaged.data(), damaged.size()).has_value()) << c.what;
        // Stderr must stay empty, so a refusal that only printed a warning still fails here.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

}  // namespace
