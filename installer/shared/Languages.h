#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zorv {

// The languages either program offers, the groups of languages offered per OEM code and the remembered choice.
class Languages {
public:
    static constexpr int32_t kCount = 20;

    struct Offer {
        std::vector<int32_t> indices;  // in list order
        int32_t defaultIndex;
    };

    // English name, native name and three-letter code of index 0-19; the empty text for any other index.
    static const char16_t* englishName(int32_t index);
    static const char16_t* nativeName(int32_t index);
    static const char16_t* code(int32_t index);
    // The first index whose English name is exactly `name`, or -1.
    static int32_t indexOfEnglishName(std::u16string_view name);

    static int32_t groupOfOemCode(int32_t oemCode);
    // The offered indices and the default of group 0-7; group 1's offer for any other group.
    static Offer offer(int32_t group);
    // One name per offered index, in list order: native names, or three-letter codes.
    static std::vector<std::u16string> names(int32_t group, bool nativeNames);

    // The remembered language index (HKCU "Software\VANTU\VANTU_Launcher\UI", value "LANGUAGE"), or -1 when it
    // cannot be read.
    static int32_t readLanguage();
    static bool writeLanguage(int32_t index);
    // The remembered index when the OEM code's group offers it, otherwise the group's default.
    static int32_t initialLanguageIndex(int32_t oemCode);
};

}  // namespace Zorv
