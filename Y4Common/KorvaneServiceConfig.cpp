/*
 * Reads and writes the older KorvaneService configuration file: the constructor hands the file
 * name and folder to ConfigFile and loads at once, so members start from their declared defaults
 * and are then replaced by whatever the archive holds. Each setting has a fixed item number. Both
 * ports are written twice, as signed and unsigned 16-bit values, so a reader that looks for either
 * item finds them.
 */
#include "Y4Common/KorvaneServiceConfig.h"

#include "Y4Foundation/Y4Archive.h"

namespace Zorv {

KorvaneServiceConfig::KorvaneServiceConfig(const Y4String& fileName, const Y4String& folder)
    : ConfigFile(fileName, folder) {
    load();
}

KorvaneServiceConfig::~KorvaneServiceConfig() = default;

void KorvaneServiceConfig::writeToArchive(Y4Archive& archive) const {
    // The INT16 form wraps ports above 32767 to negative values; reading casts them back, so no
    // value is lost.
    archive.writeInt16(1, static_cast<int16_t>(port));
    archive.writeUInt16(6, port);
    archive.writeObject(2, address);
    archive.writeInt16(3, static_cast<int16_t>(_secondPort));
    archive.writeUInt16(7, _secondPort);
    archive.writeBool(4, item4);
    archive.writeBool(5, item5);
    archive.writeObject(8, item8);
    archive.writeUInt16(9, item9);
    archive.writeObject(10, item10);
    archive.writeUInt16(11, item11);
}

void KorvaneServiceConfig::readFromArchive(Y4Archive& archive) {
    // Without item 1 (or 3) the port becomes 0, not its default: files of every version carry it.
    int16_t signedPort = 0;
    archive.readInt16(1, signedPort);
    port = static_cast<uint16_t>(signedPort);
    archive.readObject(2, address);
    int16_t signedSecond = 0;
    archive.readInt16(3, signedSecond);
    _secondPort = static_cast<uint16_t>(signedSecond);
    archive.readBool(4, item4);
    archive.readBool(5, item5);
    // Read after items 1 and 3 so the UINT16 form overrides the signed one when present: port
    // 40000 is stored as INT16 -25536, and either item gives back 40000.
    archive.readUInt16(6, port);
    archive.readUInt16(7, _secondPort);
    archive.readObject(8, item8);
    archive.readUInt16(9, item9);
    archive.readObject(10, item10);
    archive.readUInt16(11, item11);
}

}  // namespace Zorv
