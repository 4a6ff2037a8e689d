#pragma once
// The skin kit: one process-wide manager that loads a skin (an INI with colours and PNG images) from the running
// program's own resources and hands its colours and images to the front end. Loading with no names removes the
// skin; removeAll releases every window the skin was applied to.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/image/PngImage.h"
#include "platform/win/WinUserTypes.h"

namespace vantu::skin {

struct SkinColours {
    COLORREF dialogFace = 0, dialogText = 0, captionFace = 0, captionText = 0, buttonFace = 0, buttonText = 0,
             focusFace = 0, focusText = 0, editFace = 0, editText = 0, progress = 0, disabled = 0;
};

class SkinManager {
public:
    // Apply-option bits: which window parts take the skin (15: frames, dialogs, controls and scroll bars).
    static constexpr uint32_t kApplyFrame = 1, kApplyDialogs = 2, kApplyControls = 4, kApplyScrollBars = 8;

    // The process's manager, created on first use.
    static SkinManager& instance();

    void setApplyOptions(uint32_t options);
    uint32_t applyOptions() const;
    // Loads skin INI `iniName` from the resources of `resourceFile`, which must be the running program (its module
    // file name). Both null: removes the skin. False, leaving no skin, when the INI or an image cannot be read.
    bool loadSkin(const WCHAR* resourceFile, const WCHAR* iniName);
    // Forgets every window the skin was applied to.
    void removeAll();

    bool loaded() const;
    std::string name() const;   // the INI file name, "" without a skin
    std::string title() const;  // the [Skin] Name
    std::optional<SkinColours> colours() const;
    std::optional<PngImage> image(const std::string& key) const;  // [Images] key: Frame, Button, Header
    // Records that the front end drew a window with the skin; false when no skin applies to it.
    bool applyTo(HWND hwnd, bool isDialog);
    size_t skinnedWindows() const;

private:
    SkinManager() = default;
    mutable std::mutex mu_;
    uint32_t options_ = 0;
    std::string name_;
    std::string title_;
    std::optional<SkinColours> colours_;
    std::map<std::string, PngImage> images_;
    std::set<HWND> skinned_;
};

}  // namespace vantu::skin
