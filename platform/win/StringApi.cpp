/*
 * Converts between UTF-16 and UTF-8 in the manner of the Win32 calls; CP_ACP is treated as UTF-8
 * as well. Both directions run the same argument checks and then hand the converted text to
 * deliver, which either reports its size or copies it out.
 */
#include "platform/win/StringApi.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"

namespace {

// Reports failure as the Win32 calls do: 0 is returned and the cause goes to the last error.
int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Hands a converted text to the caller's buffer, or tells its size.
template <class C>
int deliver(const std::basic_string<C>& text, C* out, int capacity) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return fail(ERROR_INVALID_PARAMETER);
    const int size = static_cast<int>(text.size());
    // A capacity of 0 asks only for the size; no terminator is added beyond what the converted
    // text already holds.
    if (capacity == 0) return size;
    if (size > capacity) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, text.data(), text.size() * sizeof(C));
    return size;
}

bool knownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes, int byteCapacity,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    // Default-character arguments must be null, and parameter errors are checked before the flags.
    if (wide == nullptr || wideLength == 0 || wideLength < -1 || byteCapacity < 0 ||
        (bytes == nullptr && byteCapacity != 0) || !knownCodePage(codePage) || defaultChar != nullptr ||
        usedDefaultChar != nullptr)
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0) return fail(ERROR_INVALID_FLAGS);
    // With -1 the terminator is converted too: "abc" becomes 4 units and 4 bytes, the last a zero.
    const size_t length = wideLength == -1 ? vantu::host::wideLength(wide) + 1 : static_cast<size_t>(wideLength);
    return deliver(vantu::host::toUtf8(std::u16string_view(wide, length)), bytes, byteCapacity);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide, int wideCapacity) {
    if (bytes == nullptr || byteLength == 0 || byteLength < -1 || wideCapacity < 0 ||
        (wide == nullptr && wideCapacity != 0) || !knownCodePage(codePage))
        return fail(ERROR_INVALID_PARAMETER);
    if (flags != 0) return fail(ERROR_INVALID_FLAGS);
    const size_t length = byteLength == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteLength);
    return deliver(vantu::host::fromUtf8(std::string_view(bytes, length)), wide, wideCapacity);
}
