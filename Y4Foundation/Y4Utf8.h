#pragma once

#include <string>
#include <string_view>

namespace Zorv {

// The system's 8-bit text is UTF-8 with every UTF-16 unit encoded on its own: a surrogate pair becomes two
// three-byte sequences. This is the byte layout of every serialized form. Decoding also takes standard four-byte
// sequences, which become a surrogate pair.
std::string y4Utf16ToUtf8(std::u16string_view text);

enum class Y4Utf8Result {
    ok,
    partial,  // the input ends inside a sequence; out holds what came before it
    error,    // a byte that cannot start or continue a sequence, an overlong form or a value past U+10FFFF
};

// Decodes bytes into out (replacing it). On error out holds the units decoded before the damage.
Y4Utf8Result y4Utf8ToUtf16(std::string_view bytes, std::u16string& out);

}  // namespace Zorv
