/*
 * Holds a notification's name, sender and value; toString prints the quoted name, the sender, and
 * the low 32 bits of the value in hex.
 */
#include "Y4Foundation/Y4Notification.h"

namespace Zorv {

Y4Notification::Y4Notification(const Y4String& name, Y4Object* sender, std::uintptr_t userValue)
    : name_(name), sender_(sender), userValue_(userValue) {}

Y4Notification::~Y4Notification() = default;

Y4String Y4Notification::toString() const {
    Y4String text;
    text.format(u"\"%@\":%@ (0x%x)", &name_, sender_, static_cast<std::uint32_t>(userValue_));
    return text;
}

}  // namespace Zorv
