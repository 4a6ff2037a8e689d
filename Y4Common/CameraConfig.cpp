#include "Y4Common/CameraConfig.h"

namespace Zorv {

void CameraConfig::Ptz::writePort(const Ptz& p, Y4Archive& archive) {
    archive.writeUInt8(3, p.port.item1);
    archive.writeUInt8(4, p.port.item2);
    archive.writeUInt8(5, p.port.item3);
    archive.writeUInt8(6, p.port.item4);
    archive.writeUInt8(7, p.port.item5);
    archive.writeObject(10, p.port);
}

void CameraConfig::Ptz::readPort(Ptz& p, Y4Archive& archive) {
    if (archive.readObject(10, p.port)) return;
    // The older form: each value starts at 0, so an absent item clears it.
    uint8_t* const values[] = {&p.port.item1, &p.port.item2, &p.port.item3, &p.port.item4, &p.port.item5};
    for (uint8_t i = 0; i < 5; ++i) {
        uint8_t value = 0;
        archive.readUInt8(static_cast<uint8_t>(3 + i), value);
        *values[i] = value;
    }
}

}  // namespace Zorv
