#include "Y4Common/SetupFields.h"

namespace Zorv::setup {

namespace {

// The budget of the read in progress on this thread; a read of another archive opens a budget of its own.
struct Budget {
    const A* archive = nullptr;
    uint64_t elements = 0;
    uint64_t cells = 0;
};
thread_local Budget current;

void take(uint64_t& left, uint64_t n) {
    if (n > left) throwDamaged(u"setup read budget");
    left -= n;
}

}  // namespace

void throwDamaged(const char16_t* where) { throw Y4Exception(where, A::kDamaged); }

ReadBudget::ReadBudget(A& archive) {
    if (current.archive == &archive) return;
    if (current.archive != nullptr) return;  // a nested read of another archive shares the outer budget
    _owner = true;
    current.archive = &archive;
    current.elements = archive.itemCapacity();
    const uint64_t size = archive.stream() != nullptr ? archive.stream()->size() : 0;
    current.cells = size * 8;
}

ReadBudget::~ReadBudget() {
    if (_owner) current = Budget{};
}

void ReadBudget::takeElements(A& archive, uint64_t n) {
    if (current.archive == nullptr) {
        // A reader used outside any model read still may not pass what the stream can hold.
        if (n > archive.itemCapacity()) throwDamaged(u"setup read budget");
        return;
    }
    take(current.elements, n);
}

void ReadBudget::takeCells(A& archive, uint64_t n) {
    if (current.archive == nullptr) {
        const uint64_t size = archive.stream() != nullptr ? archive.stream()->size() : 0;
        if (n > size * 8) throwDamaged(u"setup read budget");
        return;
    }
    take(current.cells, n);
}

bool numberArrayCount(A& a, uint8_t id, uint64_t width, uint32_t& count) {
    if (!a.findItem(id, A::PATH, 0)) return false;
    count = a.readArrayCount(id);
    a.pathInto(id);
    uint8_t type = 0;
    uint32_t size = 0;
    const bool present = a.itemInfo(2, &type, &size);
    a.leavePath();
    if (count == 0) return true;
    if (!present) {
        // A count without element bytes reads as that many zeros. They cost the stream nothing, so they come out
        // of the read's budget.
        ReadBudget::takeElements(a, count);
        return true;
    }
    if (size > a.stream()->size()) throwDamaged(u"read...Array");
    if (type != A::BINARY) throw Y4Exception(u"Y4Archive::findItem()", A::kTypeMismatch);
    if (static_cast<uint64_t>(count) * width != size) throw Y4Exception(u"Y4Archive::findItem()", A::kSizeMismatch);
    return true;
}

bool objectArrayCount(A& a, uint8_t id, size_t have, uint32_t& count) {
    if (!a.findItem(id, A::PATH, 0)) return false;
    count = a.readArrayCount(id);
    a.checkObjectCount(count);
    if (count > have) ReadBudget::takeElements(a, count - have);
    return true;
}

}  // namespace Zorv::setup
