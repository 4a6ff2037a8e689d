/*
 * Describes the video category as five sections, Camera, Streaming, Webcasting, Mat and
 * PrivacyMask, listed under subKinds as items 1 to 5. Most sections get their archive operations
 * from ZORV_SETUP_ARCHIVE_FORM together with their fields() tuple. Streaming instead overrides
 * writeToArchive and readFromArchive in VideoConfig.cpp, so it can keep a compact two-stream form
 * beside its stream list. Webcasting has an empty field list. Rectangle masks appear both inside
 * each stream and in the privacy mask items.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Y4Common/BaseConfig.h"
#include "Y4Common/SetupFields.h"
#include "Y4Common/Y4RectangleMask.h"

namespace Zorv {

// Category 14: video input, streams, masks.
class VideoConfig : public Y4Object, public BaseConfig {
public:
    // Passes 2 to BaseConfig, which matches the default of Version::videoVersion.
    VideoConfig() : BaseConfig(2) {}

    class Camera : public Y4Object {
    public:
        uint8_t item1 = 0, item2 = 0;
        int32_t item3 = 0;
        uint8_t item4 = 0;
        uint32_t item5 = 0, item6 = 0;
        uint8_t item7 = 0, item8 = 0, item9 = 0, item10 = 0;
        float item11 = 0, item12 = 0;
        int32_t item13 = 0;
        uint8_t item14 = 0, item15 = 0, item16 = 0, item17 = 0;
        uint32_t item18 = 0, item19 = 0;
        uint8_t item20 = 0, item21 = 0, item22 = 0, item23 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using C = Camera;
            // Items 1 to 23 follow member order one to one; items 11 and 12 are the only
            // floating-point entries, and items 3 and 13 are the only signed ones.
            return std::make_tuple(
                leaf<A::UINT8>(1, &C::item1), leaf<A::UINT8>(2, &C::item2), leaf<A::INT32>(3, &C::item3),
                leaf<A::UINT8>(4, &C::item4), leaf<A::UINT32>(5, &C::item5), leaf<A::UINT32>(6, &C::item6),
                leaf<A::UINT8>(7, &C::item7), leaf<A::UINT8>(8, &C::item8), leaf<A::UINT8>(9, &C::item9),
                leaf<A::UINT8>(10, &C::item10), leaf<A::FLOAT32>(11, &C::item11), leaf<A::FLOAT32>(12, &C::item12),
                leaf<A::INT32>(13, &C::item13), leaf<A::UINT8>(14, &C::item14), leaf<A::UINT8>(15, &C::item15),
                leaf<A::UINT8>(16, &C::item16), leaf<A::UINT8>(17, &C::item17), leaf<A::UINT32>(18, &C::item18),
                leaf<A::UINT32>(19, &C::item19), leaf<A::UINT8>(20, &C::item20), leaf<A::UINT8>(21, &C::item21),
                leaf<A::UINT8>(22, &C::item22), leaf<A::UINT8>(23, &C::item23));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    // Its item numbers start at 12 because items 1 to 11 belong to the compact two-stream form.
    class Streaming : public Y4Object {
    public:
        class StreamConfig : public Y4Object {
        public:
            StreamConfig() = default;
            // Sets items 1 to 7, 9 and 10, while mask, item11 and item12 keep their defaults;
            // readTwoStreamForm builds its streams through this constructor.
            StreamConfig(bool item1, bool item2, uint8_t item3, uint8_t item4, uint8_t item5, uint8_t item6,
                         uint8_t item7, uint16_t item9, uint16_t item10)
                : item1(item1),
                  item2(item2),
                  item3(item3),
                  item4(item4),
                  item5(item5),
                  item6(item6),
                  item7(item7),
                  item9(item9),
                  item10(item10) {}

            bool item1 = false, item2 = false;
            uint8_t item3 = 0, item4 = 0, item5 = 0, item6 = 0, item7 = 0;
            // Archived as nested object item 8, which is why the numbered members skip item8.
            Y4RectangleMask mask;
            uint16_t item9 = 0, item10 = 0;
            uint8_t item11 = 0;
            uint32_t item12 = 0;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                using S = StreamConfig;
                return std::make_tuple(
                    leaf<A::BOOL>(1, &S::item1), leaf<A::BOOL>(2, &S::item2), leaf<A::UINT8>(3, &S::item3),
                    leaf<A::UINT8>(4, &S::item4), leaf<A::UINT8>(5, &S::item5), leaf<A::UINT8>(6, &S::item6),
                    leaf<A::UINT8>(7, &S::item7), object(8, &S::mask), leaf<A::UINT16>(9, &S::item9),
                    leaf<A::UINT16>(10, &S::item10), leaf<A::UINT8>(11, &S::item11), leaf<A::UINT32>(12, &S::item12));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        // The compact two-stream form (items 1-11) that older readers take when the list item is missing.
        virtual void writeTwoStreamForm(Y4Archive& archive) const;
        // Virtual so that a derived class can replace the compact form; readTwoStreamForm clears
        // streams and always leaves exactly two entries.
        virtual void readTwoStreamForm(Y4Archive& archive);

        // The first two entries are the only ones the compact form carries.
        std::vector<StreamConfig> streams;
        uint32_t item13 = 0, item14 = 0, item15 = 0, item16 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using S = Streaming;
            // Keep streams first, because readFromArchive takes element 0 of this tuple as the
            // list and reads the rest after it.
            return std::make_tuple(objects(12, &S::streams), leaf<A::UINT32>(13, &S::item13),
                                   leaf<A::UINT32>(14, &S::item14), leaf<A::UINT32>(15, &S::item15),
                                   leaf<A::UINT32>(16, &S::item16));
        }
        void writeToArchive(Y4Archive& archive) const override;
        void readFromArchive(Y4Archive& archive) override;
    };

    // Has no members, an empty field list and no ZORV_SETUP_ARCHIVE_FORM, yet it still takes item
    // 3 in VideoConfig's list.
    class Webcasting : public Y4Object {
    public:
        template <class = void>
        static constexpr auto fields() {
            return std::tuple<>();
        }
    };

    class Mat : public Y4Object {
    public:
        uint8_t item1 = 0;
        uint32_t item2 = 0, item3 = 0;
        // Archived as a single array of signed 32-bit values under item 4.
        std::vector<int32_t> item4;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            return std::make_tuple(leaf<A::UINT8>(1, &Mat::item1), leaf<A::UINT32>(2, &Mat::item2),
                                   leaf<A::UINT32>(3, &Mat::item3), array<A::INT32>(4, &Mat::item4));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    class PrivacyMask : public Y4Object {
    public:
        class PrivacyMaskItem : public Y4Object {
        public:
            bool item2 = false;
            std::vector<Y4RectangleMask> rectangles;

            template <class = void>
            static constexpr auto fields() {
                using namespace setup;
                // The tuple names item 2 before item 1, so the rectangle list is item 1 even
                // though it is listed second.
                return std::make_tuple(leaf<A::BOOL>(2, &PrivacyMaskItem::item2),
                                       objects(1, &PrivacyMaskItem::rectangles));
            }
            ZORV_SETUP_ARCHIVE_FORM
        };

        // One entry per privacy mask item, archived as nested objects under item 1.
        std::vector<PrivacyMaskItem> items;
        uint32_t item2 = 0, item3 = 0, item4 = 0;
        // These are the only 16-bit entries of this section, items 5 and 6.
        uint16_t item5 = 0, item6 = 0;

        template <class = void>
        static constexpr auto fields() {
            using namespace setup;
            using P = PrivacyMask;
            return std::make_tuple(objects(1, &P::items), leaf<A::UINT32>(2, &P::item2), leaf<A::UINT32>(3, &P::item3),
                                   leaf<A::UINT32>(4, &P::item4), leaf<A::UINT16>(5, &P::item5),
                                   leaf<A::UINT16>(6, &P::item6));
        }
        ZORV_SETUP_ARCHIVE_FORM
    };

    Camera camera;
    Streaming streaming;
    Webcasting webcasting;
    Mat mat;
    PrivacyMask privacyMask;

    template <class = void>
    static constexpr auto fields() {
        using namespace setup;
        using V = VideoConfig;
        // Item numbers 1 to 5 follow member order.
        return std::make_tuple(subKinds(object(1, &V::camera), object(2, &V::streaming), object(3, &V::webcasting),
                                        object(4, &V::mat), object(5, &V::privacyMask)));
    }
    ZORV_SETUP_ARCHIVE_FORM
};

}  // namespace Zorv
