#pragma once

// The hook by which the formatting engine (Format.h) knows objects: %@ prints one by its description, and one that
// is also UTF-16 text (c_str(), length()) passes as text to %s and %S. The layer that defines such classes
// specialises FormatObject for them beside their root class:
//     template <class T> requires std::is_base_of_v<Root, T> struct vantu::base::FormatObject<T> {
//         using Root = ...;
//         static std::u16string describe(const Root& object);
//     };
// The specialisation must be seen wherever such a class is complete, so it belongs in the root's own header.

#include <string>

namespace vantu::base {

template <class T>
struct FormatObject {};

template <class T>
concept FormatObjectType = requires {
    typename FormatObject<T>::Root;
};

}  // namespace vantu::base
