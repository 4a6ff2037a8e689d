#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// A named event with the object that posts it and a value that travels with it.
class Y4Notification : public Y4Object {
public:
    Y4Notification(const Y4String& name, Y4Object* sender, std::uintptr_t userValue);
    ~Y4Notification() override;

    const Y4String& name() const { return name_; }
    Y4Object* sender() const { return sender_; }
    std::uintptr_t userValue() const { return userValue_; }

    Y4String toString() const override;

private:
    Y4String name_;
    Y4Object* sender_;
    std::uintptr_t userValue_;
};

}  // namespace Zorv
