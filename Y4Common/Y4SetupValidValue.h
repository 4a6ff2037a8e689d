/*
 * Describes a valid-value entry as a field list that ZORV_SETUP_ARCHIVE_FORM uses to write and
 * read it. The list covers numbered leaves, nested objects, and lists of shared pointers,
 * including lists of Y4SetupValidValue itself. Value pairs a number and text with an optional
 * binary payload, handled by the hook functions defined in the .cpp. Items 11 and 12 depend on the
 * list in item 10.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Y4Common/SetupFields.h"

namespace Zorv {

// A tree of valid-value descriptions. It nests itself; the archive's limit on PATH depth ends a hostile nesting.
class Y4SetupValidValue : public Y4Object {
public:
    class Value : public Y4Object {
    public:
        Value() : Value(0, Y4String()) {}
        // The payload stream starts with room for 64 bytes.
        Value(uint8_t number, const Y4String& text);

        uint8_t item1;
        Y4String item2;
        Y4MemoryStream payload;
        // True until a payload is read; item 3 is written only once one is held.
        bool payloadEmpty = true;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            // hook binds item 3 to the three private static functions, which fields can reach
            // because it is a member.
            return std::make_tuple(leaf<A::UINT8>(1, &Value::item1), object(2, &Value::item2),
                                   hook(3, &Value::payload, &writePayload, &readPayload, &fillPayload));
        }
        ZORV_SETUP_ARCHIVE_FORM

    private:
        static void writePayload(const Value& v, Y4Archive& archive);
        static void readPayload(Value& v, Y4Archive& archive);
        static void fillPayload(Value& v, setup::Filler& filler);
    };

    uint8_t item1 = 0;
    uint8_t item2 = 0;
    Value item3;
    Value item4;
    Value item5;
    Y4String item6;
    uint32_t item7 = 0;
    std::vector<std::shared_ptr<Value>> item8;
    std::vector<std::shared_ptr<Y4SetupValidValue>> item9;
    std::vector<std::shared_ptr<Y4SetupValidValue>> item10;
    uint32_t item11 = 0;
    uint32_t item12 = 0;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using V = Y4SetupValidValue;
        // Items 11 and 12 belong to the list of item 10: stored only with it.
        constexpr auto withList = [](const V& v) { return !v.item10.empty(); };
        constexpr auto listRead = [](const V&, Y4Archive& a) { return a.findItem(10, A::PATH, 0); };
        // Item 8 elements are created by the lambda as Value(0, empty text) before they are read;
        // items 9 and 10 use the default creation.
        return std::make_tuple(leaf<A::UINT8>(1, &V::item1), leaf<A::UINT8>(2, &V::item2), object(3, &V::item3),
                               object(4, &V::item4), object(5, &V::item5), object(6, &V::item6),
                               leaf<A::UINT32>(7, &V::item7),
                               objects(8, &V::item8, [](const V&) { return std::make_shared<Value>(0, Y4String()); }),
                               objects(9, &V::item9), objects(10, &V::item10),
                               when<V>(leaf<A::UINT32>(11, &V::item11), withList, listRead),
                               when<V>(leaf<A::UINT32>(12, &V::item12), withList, listRead));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
