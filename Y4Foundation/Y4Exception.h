/*
 * Declares the exception hierarchy. Y4Exception carries where it was raised, a 32-bit code and a
 * pointer-sized detail. The range and bad-alloc subclasses add a payload that detail points at,
 * and each overrides toString to show that payload.
 */
#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// The error currency of the foundation and the database library: thrown by value, caught by reference.
class Y4Exception : public Y4Object {
public:
    Y4Exception() = default;
    // detail defaults to 0; subclasses that have a payload overwrite it with the payload's
    // address.
    Y4Exception(const Y4String& where, int32_t code, uintptr_t detail = 0);
    ~Y4Exception() override;

    const Y4String& where() const { return _where; }
    int32_t code() const { return _code; }
    uintptr_t detail() const { return _detail; }

    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    Y4String toString() const override;

protected:
    Y4String _where;
    int32_t _code = 0;
    // For range and bad-alloc exceptions this is the address of the object's own payload, kept
    // current by their copy operations.
    uintptr_t _detail = 0;
};

// An index or end outside [lower, upper].
class Y4RangeException : public Y4Exception {
public:
    struct Range {
        int32_t lower;
        int32_t upper;
        int32_t value;
    };

    // The code is always 0 here; toString shows the error as value in [lower, upper].
    Y4RangeException(const Y4String& where, const Range& range);
    Y4RangeException(const Y4RangeException& other);
    Y4RangeException& operator=(const Y4RangeException& other);

    const Range& range() const { return _range; }
    Y4String toString() const override;

private:
    Range _range;
};

class Y4BadAllocException : public Y4Exception {
public:
    Y4BadAllocException(const Y4String& where, uint32_t allocSize);
    Y4BadAllocException(const Y4BadAllocException& other);
    Y4BadAllocException& operator=(const Y4BadAllocException& other);

    uint32_t allocSize() const { return _allocSize; }
    Y4String toString() const override;

private:
    // _detail points at this field.
    uint32_t _allocSize;
};

class Y4BadCastException : public Y4Exception {
public:
    // Unlike its siblings, this class passes code and detail through as given and stores no
    // payload.
    Y4BadCastException(const Y4String& where, int32_t code = 0, uintptr_t detail = 0);
};

}  // namespace Zorv
