/*
 * Archives the video stream list in two shapes at once: the generic field list (items 12 to 16)
 * and a compact form of the first two streams (items 1 to 11). Reading uses the list and falls
 * back to the compact form only when item 12 is absent.
 */
#include "Y4Common/VideoConfig.h"

namespace Zorv {

void VideoConfig::Streaming::writeToArchive(Y4Archive& archive) const {
    setup::writeFields(*this, archive);
    // This is skipped entirely when fewer than two streams exist, and then only items 12 to 16 are
    // stored.
    writeTwoStreamForm(archive);
}

void VideoConfig::Streaming::readFromArchive(Y4Archive& archive) {
    setup::ReadBudget budget(archive);
    if (!archive.findItem(12, Y4Archive::PATH, 0)) {
        readTwoStreamForm(archive);
        // The compact form has no place for items 13 to 16, so on this path they keep their
        // current values.
        return;
    }
    const auto& list = fields();
    // A stored count of 0 leaves the list as it was.
    if (archive.readArrayCount(12) != 0) std::get<0>(list).read(*this, archive);
    // Reads the remaining entries, items 13 to 16, skipping the list entry handled above.
    std::apply([&](const auto&, const auto&... rest) { (rest.read(*this, archive), ...); }, list);
}

void VideoConfig::Streaming::writeTwoStreamForm(Y4Archive& archive) const {
    if (streams.size() < 2) return;
    const StreamConfig& s0 = streams[0];
    const StreamConfig& s1 = streams[1];
    uint8_t mode = 0;
    // Worked case: both streams have item1 true, s1.item2 is false and s0.item2 is true, which
    // gives mode 1; readTwoStreamForm turns that back into the same three flags.
    if (!s0.item1) {
        mode = 0;
    } else if (!s1.item1) {
        mode = 2;
    } else if (s1.item2) {
        mode = 0;
    } else if (s0.item2) {
        mode = 1;
    }
    archive.writeUInt8(1, mode);
    uint8_t id = 2;
    // Ids 2 to 6 hold items 3 to 7 of the first stream, and ids 7 to 11 hold those of the second.
    for (const StreamConfig* s : {&s0, &s1}) {
        for (uint8_t value : {s->item3, s->item4, s->item5, s->item6, s->item7}) archive.writeUInt8(id++, value);
    }
}

void VideoConfig::Streaming::readTwoStreamForm(Y4Archive& archive) {
    streams.clear();
    uint8_t mode = 0;
    archive.readUInt8(1, mode);
    uint8_t values[5] = {0, 0, 0, 0, 0};
    uint8_t id = 2;
    for (int stream = 0; stream < 2; ++stream) {
        // The second stream's values start from the first's.
        for (uint8_t& value : values) archive.readUInt8(id++, value);
        // Each rebuilt stream starts with both flags false and items 9 and 10 at zero, while mask,
        // item11 and item12 keep their defaults; the switch below then sets the flags from mode.
        streams.emplace_back(false, false, values[0], values[1], values[2], values[3], values[4], 0, 0);
    }
    StreamConfig& s0 = streams[0];
    StreamConfig& s1 = streams[1];
    switch (mode) {
        case 0:
            s0.item1 = s1.item1 = s1.item2 = true;
            break;
        case 1:
            s0.item1 = s1.item1 = s0.item2 = true;
            break;
        case 2:
            s0.item1 = s0.item2 = true;
            break;
        // A mode above 2 leaves every flag false.
        default:
            break;
    }
}

}  // namespace Zorv
