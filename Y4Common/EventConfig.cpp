/*
 * Reads and writes the EventConfig parts that need more than a plain field. A motion grid is
 * written both bit-packed as item 2 and one byte per cell as item 9. Audio items are written as a
 * list, plus the first item's fields in the older single-item form.
 */
#include "Y4Common/EventConfig.h"

namespace Zorv {

namespace {

// The bit of cell (row, column) in the packed grid: the columns of each row are numbered from its end.
uint64_t cellBit(uint64_t columns, uint64_t row, uint64_t column) { return columns * (row + 1) - column - 1; }

}  // namespace

void EventConfig::Motion::MotionItem::writeCells(const MotionItem& m, Y4Archive& archive) {
    if (m.cells.empty()) return;
    if (m.bytePerCell) {
        setup::writeVector(archive, 2, m.cells);
    } else {
        const uint64_t columns = m.columns;
        // uint64_t keeps columns times rows from overflowing the 16-bit sizes.
        const uint64_t grid = columns * m.rows;
        // One bit per cell, rounded up: a 4 x 3 grid of 12 cells packs into 2 bytes.
        std::vector<uint8_t> packed((grid + 7) / 8, 0);
        // Only the cells held are packed; a grid larger than them packs the rest as 0.
        const uint64_t held = std::min<uint64_t>(grid, m.cells.size());
        for (uint64_t index = 0; index < held; ++index) {
            if (m.cells[index] == 0) continue;
            // With 4 columns, cell (0, 0) is bit 3 of byte 0 and cell (1, 0) is bit 7, so each
            // row's first column takes that row's highest bit.
            const uint64_t b = cellBit(columns, index / columns, index % columns);
            packed[b / 8] = static_cast<uint8_t>(packed[b / 8] | (1u << (b % 8)));
        }
        setup::writeVector(archive, 2, packed);
    }
    // Item 9 always holds the cells unpacked, whichever form item 2 took.
    setup::writeVector(archive, 9, m.cells);
}

void EventConfig::Motion::MotionItem::readCells(MotionItem& m, Y4Archive& archive) {
    m.cells.clear();
    // Item 9 is preferred; item 2 is read only when item 9 is absent.
    if (!setup::readVector(archive, 9, m.cells)) setup::readVector(archive, 2, m.cells);
}

void EventConfig::Motion::MotionItem::expandCells(Y4Archive& archive) {
    for (uint8_t cell : cells) {
        if (cell > 1) {
            bytePerCell = true;
            break;
        }
    }
    if (!bytePerCell) return;
    const std::vector<uint8_t> packed = cells;
    const uint64_t width = columns;
    const uint64_t grid = width * rows;
    setup::ReadBudget::takeCells(archive, grid);
    cells.assign(grid, 0);
    // Cells whose bits the stored bytes do not reach stay 0.
    for (uint64_t index = 0; index < grid; ++index) {
        const uint64_t b = cellBit(width, index / width, index % width);
        // Bit b sits in byte b / 8 at position b % 8, the same layout writeCells packs.
        if (b / 8 < packed.size()) cells[index] = static_cast<uint8_t>((packed[b / 8] >> (b % 8)) & 1);
    }
}

void EventConfig::Motion::writeItems(const Motion& m, Y4Archive& archive) {
    if (!m.items.empty()) archive.writeObjects(9, m.items.begin(), m.items.end());
}

void EventConfig::Motion::readItems(Motion& m, Y4Archive& archive) {
    const auto list =
        setup::objects(9, &Motion::items, [](const Motion& owner) { return MotionItem(owner.columns, owner.rows); });
    // With no item 9, the items already held are kept unchanged.
    if (!archive.findItem(9, Y4Archive::PATH, 0)) return;
    list.read(m, archive);
    for (MotionItem& item : m.items) {
        // expandCells sizes the grid from these values, so each item gets the owner's size first.
        item.columns = m.columns;
        item.rows = m.rows;
        item.expandCells(archive);
    }
}

void EventConfig::Motion::fillItems(Motion& m, setup::Filler& filler) {
    m.items.clear();
    for (int i = 0; i < 2; ++i) {
        MotionItem& item = m.items.emplace_back(m.columns, m.rows);
        setup::fillFields(item, filler);
        item.cells.assign(static_cast<size_t>(m.columns) * m.rows, 0);
        // Item 0 marks cells 0, 3, 6 and so on, and item 1 marks cells 1, 4, 7. This runs after
        // fillFields, so the pattern is what cells keeps.
        for (size_t c = i; c < item.cells.size(); c += 3) item.cells[c] = 1;
    }
}

void EventConfig::Audio::writeItems(const Audio& a, Y4Archive& archive) {
    if (a.items.empty()) return;
    archive.writeObjects(200, a.items.begin(), a.items.end());
    setup::writeFields(a.items.front(), archive);
}

void EventConfig::Audio::readItems(Audio& a, Y4Archive& archive) {
    if (archive.findItem(200, Y4Archive::PATH, 0)) {
        setup::objects(200, &Audio::items).read(a, archive);
        return;
    }
    // In the older form the item's fields sit at this level and are read into a single item;
    // resize keeps an existing first item and drops the rest.
    a.items.resize(1);
    setup::readFields(a.items.front(), archive);
}

}  // namespace Zorv
