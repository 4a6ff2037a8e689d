/*
 * Looks up names and codes of 20 languages in a fixed table, decides which of them to offer for an
 * OEM code, and keeps the chosen index as a DWORD under the current user's launcher key.
 * initialLanguageIndex ties the steps together: OEM code to group, group to offer, then the
 * remembered index if the offer holds it, else the offer's default. Lookups by index go through
 * validIndex, so a bad index yields the empty text.
 */
#include "installer/shared/Languages.h"

#include <algorithm>

#include "MoRUUtil/Q6Registry.h"

namespace Zorv {

namespace {

struct Language {
    const char16_t* englishName;
    const char16_t* nativeName;
    const char16_t* code;
};

// Row order is the language index used by offer and stored in the registry; row 17 repeats the
// English name "English", so indexOfEnglishName(u"English") always finds 0.
constexpr Language kLanguages[Languages::kCount] = {
    {u"English", u"English", u"Enu"},
    {u"German", u"Deutsch (German)", u"Deu"},
    {u"French", u"Fran\u00E7ais (French)", u"Fra"},
    {u"Italian", u"Italiano (Italian)", u"Ita"},
    {u"Spanish", u"Espa\u00F1ol (Spanish)", u"Esn"},
    {u"Korean", u"\uD55C\uAD6D\uC5B4 (Korean)", u"Kor"},
    {u"Japanese", u"\u65E5\u672C\u8A9E (Japanese)", u"Jpn"},
    {u"Chinese (Taiwan)", u"\u7E41\u9AD4\u4E2D\u6587 (Chinese-Taiwan)", u"Cht"},
    {u"Chinese (RPC)", u"\u7B80\u4F53\u4E2D\u6587 (Chinese-PRC)", u"Chs"},
    {u"Danish", u"Dansk (Danish)", u"Dan"},
    {u"Dutch", u"Nederlands (Dutch)", u"Nld"},
    {u"Polish", u"Polski (Polish)", u"Plk"},
    {u"Swedish", u"Svenska (Swedish)", u"Sve"},
    {u"Portuguese", u"Portugu\u00EAs (Portuguese)", u"Ptg"},
    {u"Czech", u"\u010Cesky (Czech)", u"Csy"},
    {u"Russian", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 (Russian)", u"Rus"},
    {u"Hungarian", u"Magyar (Hungarian)", u"Hun"},
    {u"English", u"English (UK)", u"Ukd"},
    {u"Finnish", u"suomalainen (Finnish)", u"Fin"},
    {u"Turkish", u"T\u00FCrk (Turkish)", u"Tks"},
};

constexpr const char16_t* kLauncherKey = u"Software\\VANTU\\VANTU_Launcher\\";
constexpr const char16_t* kUiPath = u"UI";
constexpr const char16_t* kLanguageValue = u"LANGUAGE";

// The unsigned cast turns a negative index such as -1 into a huge value, so one compare rejects
// both ends.
bool validIndex(int32_t index) { return static_cast<uint32_t>(index) < static_cast<uint32_t>(Languages::kCount); }

}  // namespace

const char16_t* Languages::englishName(int32_t index) {
    return validIndex(index) ? kLanguages[index].englishName : u"";
}
const char16_t* Languages::nativeName(int32_t index) { return validIndex(index) ? kLanguages[index].nativeName : u""; }
const char16_t* Languages::code(int32_t index) { return validIndex(index) ? kLanguages[index].code : u""; }

int32_t Languages::indexOfEnglishName(std::u16string_view name) {
    for (int32_t i = 0; i < kCount; ++i) {
        if (name == kLanguages[i].englishName) return i;
    }
    return -1;
}

// Returns 1-7, never 0, so group 0's full list is reached only by calling offer(0) directly.
// Example: code 34 gives group 5.
int32_t Languages::groupOfOemCode(int32_t oemCode) {
    switch (oemCode) {
        case 2:
        case 37:
            return 2;
        case 11:
            return 4;
        case 12:
            return 6;
        case 17:
            return 3;
        case 34:
            return 5;
        case 36:
            return 7;
        default:
            return 1;
    }
}

Languages::Offer Languages::offer(int32_t group) {
    switch (group) {
        case 0:
            return {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 0};
        case 2:
        case 3:
            return {{0, 1, 2, 3, 4}, 0};
        case 4:
            return {{0, 1, 2, 3, 4, 10, 11, 13, 14, 15, 8, 12}, 0};
        case 5:
            return {{0, 5}, 5};
        case 6:
            return {{0, 1, 2, 3, 4, 10, 11, 14, 15, 16}, 0};
        case 7:
            return {{0, 2, 4}, 0};
        default:
            return {{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16}, 0};
    }
}

// With nativeNames false the list holds three-letter codes, not English names; group 7 gives Enu,
// Fra, Esn.
std::vector<std::u16string> Languages::names(int32_t group, bool nativeNames) {
    std::vector<std::u16string> out;
    for (int32_t index : offer(group).indices) out.emplace_back(nativeNames ? nativeName(index) : code(index));
    return out;
}

int32_t Languages::readLanguage() {
    moru::registry launcher(kLauncherKey, HKEY_CURRENT_USER);
    DWORD value = 0;
    if (!launcher.get_dword(kUiPath, kLanguageValue, value)) return -1;
    return static_cast<int32_t>(value);
}

// Any int32 is stored; a negative index wraps to a large DWORD, and readLanguage's cast turns it
// back into the same negative.
bool Languages::writeLanguage(int32_t index) {
    moru::registry launcher(kLauncherKey, HKEY_CURRENT_USER);
    DWORD value = static_cast<DWORD>(index);
    return launcher.set_dword(kUiPath, kLanguageValue, &value);
}

// Example: code 34 offers {0, 5} with default 5; a remembered 6 is not offered, so 5 is used. An
// unreadable value gives -1, which no offer contains, so the default wins.
int32_t Languages::initialLanguageIndex(int32_t oemCode) {
    Offer offered = offer(groupOfOemCode(oemCode));
    int32_t remembered = readLanguage();
    bool isOffered = std::find(offered.indices.begin(), offered.indices.end(), remembered) != offered.indices.end();
    return isOffered ? remembered : offered.defaultIndex;
}

}  // namespace Zorv
