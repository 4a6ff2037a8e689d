/*
 * Appends the two capability objects after the base product's items. In the archive they go as
 * items 40 and 41. In the stream they go as the 17 remote-access bytes followed by the single
 * character-set byte. Reading must keep this order, since the stream form carries no item numbers.
 */
#include "Y4Common/Y4ProductInfo_RemoteAccessable.h"

namespace Zorv {

void Y4ProductInfo_RemoteAccessable::writeCaps(Y4Archive& archive) const {
    archive.writeObject(40, remoteAccessableCaps);
    archive.writeObject(41, characterSetCaps);
}

void Y4ProductInfo_RemoteAccessable::writeCaps(Y4Stream& stream) const {
    remoteAccessableCaps.writeToStream(stream);
    characterSetCaps.writeToStream(stream);
}

void Y4ProductInfo_RemoteAccessable::readCaps(Y4Archive& archive) {
    archive.readObject(40, remoteAccessableCaps);
    archive.readObject(41, characterSetCaps);
}

void Y4ProductInfo_RemoteAccessable::readCaps(Y4Stream& stream) {
    remoteAccessableCaps.readFromStream(stream);
    characterSetCaps.readFromStream(stream);
}

}  // namespace Zorv
