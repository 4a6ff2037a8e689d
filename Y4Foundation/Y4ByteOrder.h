#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Little-endian loads and stores of the stream formats, optionally byte-reversed. Each is one load or store of the
// whole value (and a byte swap where needed), small enough to be inlined wherever it is used.
namespace Zorv::byteorder {

template <class T>
T swapped(T value) {
    static_assert(std::is_integral<T>::value, "integral values only");
    using U = typename std::make_unsigned<T>::type;
    const U u = static_cast<U>(value);
    if constexpr (sizeof(T) == 1) {
        return value;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(u));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(__builtin_bswap32(u));
    } else {
        static_assert(sizeof(T) == 8, "8 to 64-bit values");
        return static_cast<T>(__builtin_bswap64(u));
    }
}

template <class T>
T load(const uint8_t* bytes, bool swap) {
    using U = typename std::make_unsigned<T>::type;
    U u;
    std::memcpy(&u, bytes, sizeof u);
    if constexpr (std::endian::native == std::endian::big) u = swapped(u);
    return swap ? swapped(static_cast<T>(u)) : static_cast<T>(u);
}

template <class T>
void store(uint8_t* bytes, T value, bool swap) {
    using U = typename std::make_unsigned<T>::type;
    U u = static_cast<U>(swap ? swapped(value) : value);
    if constexpr (std::endian::native == std::endian::big) u = swapped(u);
    std::memcpy(bytes, &u, sizeof u);
}

}  // namespace Zorv::byteorder
