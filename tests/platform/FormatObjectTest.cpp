/*
 * Checks how the formatter prints objects that are hooked in through a FormatObject
 * specialization, which names a Root type and a describe function. The specialization below makes
 * every class derived from probe::Node an object, printed by its name(). withObjects captures the
 * arguments with makeFormatArgs and formats them with vformat in the y4String flavour, which has
 * %@. The tests set %@ against %p, against objects that also read as UTF-16 text, and against
 * classes with no hook, whose conversions come out as written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Format.h"

// The engine knows objects only through FormatObject; these classes are objects of that kind without any foundation
// class behind them.
namespace probe {

struct Node {
    virtual ~Node() = default;
    virtual std::u16string name() const = 0;
};

struct Leaf : Node {
    std::u16string name() const override { return u"leaf"; }
};

// The root is not the first base: the engine must reach it through the object's own type.
struct Padding {
    virtual ~Padding() = default;
    long long fill = 7;
};
struct Mixed : Padding, Node {
    std::u16string name() const override { return u"mixed"; }
};

// An object that is also UTF-16 text.
struct Label : Node {
    std::u16string text = u"label text";
    std::u16string name() const override { return u"label"; }
    // c_str and length let a Label be read as UTF-16 text, which %S and %s print.
    const char16_t* c_str() const { return text.c_str(); }
    size_t length() const { return text.size(); }
};

struct Unknown {};

}  // namespace probe

// Leaf, Mixed and Label all match here; describe takes a Node reference, so each prints through
// its own overridden name().
template <class T>
requires std::is_base_of_v<probe::Node, T>
struct vantu::base::FormatObject<T> {
    using Root = probe::Node;
    static std::u16string describe(const probe::Node& node) { return node.name(); }
};

namespace {

using vantu::base::BasicFormatString;
using vantu::base::FormatFlavour;

// The flavour with %@, checked at compile time.
template <class... A>
std::u16string withObjects(BasicFormatString<FormatFlavour::y4String, std::type_identity_t<A>...> fmt,
                           const A&... args) {
    auto captured = vantu::base::makeFormatArgs(args...);
    std::u16string out;
    vantu::base::vformat(FormatFlavour::y4String, out, fmt.get(), captured.data(), captured.size());
    return out;
}

// The text %p is expected to produce: the address as 16 zero-padded uppercase hex digits.
std::u16string hex(const void* p) {
    return vantu::base::frameworkFormat(u"%016I64X", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
}

TEST(FormatObjectTest, ObjectsPrintByTheirHookedDescription) {
    probe::Leaf leaf;
    probe::Mixed mixed;
    const probe::Mixed* mixedPointer = &mixed;
    const probe::Node* none = nullptr;
    EXPECT_EQ(withObjects(u"<%@>", leaf), u"<leaf>");
    EXPECT_EQ(withObjects(u"<%@>", &leaf), u"<leaf>");
    EXPECT_EQ(withObjects(u"<%@>", mixedPointer), u"<mixed>") << "the root is found past the first base";
    EXPECT_EQ(withObjects(u"<%@>", mixed), u"<mixed>");
    // A null object pointer prints "(null)" and never reaches describe.
    EXPECT_EQ(withObjects(u"<%@>", none), u"<(null)>");
    EXPECT_EQ(withObjects(u"%p", mixedPointer), hex(mixedPointer)) << "%p prints the pointer as passed";
}

TEST(FormatObjectTest, ObjectsThatAreTextPassAsUtf16Text) {
    probe::Label label;
    EXPECT_EQ(withObjects(u"%S / %@", label, label), u"label text / label");
    EXPECT_EQ(vantu::base::frameworkFormat(u"[%s]", label), u"[label text]");
}

TEST(FormatObjectTest, OnlyHookedClassesAreObjects) {
    probe::Unknown unknown;
    probe::Leaf leaf;
    // runtimeFormat lets formats that do not fit the arguments reach vformat, so the checks below
    // can show them coming out unchanged.
    auto run = [](std::u16string_view fmt, const auto&... args) {
        return withObjects(vantu::base::runtimeFormat(fmt), args...);
    };
    EXPECT_EQ(run(u"%@", &unknown), u"%@") << "a pointer to another class is only a pointer";
    EXPECT_EQ(run(u"%p", &unknown), hex(&unknown));
    EXPECT_EQ(run(u"%s", leaf), u"%s") << "an object without text is no text";
    std::u16string out;
    auto captured = vantu::base::makeFormatArgs(leaf);
    // The same Leaf, formatted in the framework flavour this time.
    vantu::base::vformat(FormatFlavour::framework, out, u"a%@b", captured.data(), captured.size());
    EXPECT_EQ(out, u"a%@b") << "the framework flavour has no %@";
}

}  // namespace
