#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Little-endian loads and stores of the stream formats, optionally byte-reversed.
namespace Zorv::byteorder {

template <class T>
T swapped(T value) {
    static_assert(std::is_integral<T>::value, "integral values only");
    using U = typename std::make_unsigned<T>::type;
    U u = static_cast<U>(value);
    U r = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        r = static_cast<U>((r << 8) | (u & 0xff));
        u = static_cast<U>(u >> 8);
    }
    return static_cast<T>(r);
}

template <class T>
T load(const uint8_t* bytes, bool swap) {
    using U = typename std::make_unsigned<T>::type;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(bytes[i]) << (8 * i)));
    return swap ? swapped(static_cast<T>(u)) : static_cast<T>(u);
}

template <class T>
void store(uint8_t* bytes, T value, bool swap) {
    using U = typename std::make_unsigned<T>::type;
    U u = static_cast<U>(swap ? swapped(value) : value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace Zorv::byteorder
