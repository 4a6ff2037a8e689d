/*
 * Serializes a product record in two forms. In the tagged archive form, each member goes under its
 * own item number: 128 for the format version, 1-5 for type, vendor, models, oem and name, and
 * 10-12 for hw, sw and swBuild. In the plain stream form, members follow each other in fixed
 * order, and the model list is prefixed by its count. Both forms end in the writeCaps/readCaps
 * hooks, which do nothing here, so subclasses append their capability objects after the base's
 * items. isCompatible looks only at the OEM ids, through isOemCompatible.
 */
#include "Y4Common/Y4ProductInfo.h"

#include <algorithm>

#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

// The single model given becomes the only element of models; subclasses may push more.
Y4ProductInfo::Y4ProductInfo(uint32_t type, uint32_t vendor, uint32_t model, uint32_t oem, const Y4String& name)
    : type(type), vendor(vendor), models{model}, oem(oem), name(name) {}

Y4ProductInfo::Y4ProductInfo(const Y4ProductInfo& other)
    : Y4Object(other),
      type(other.type),
      vendor(other.vendor),
      models(other.models),
      oem(other.oem),
      name(other.name),
      hw(other.hw),
      sw(other.sw),
      swBuild(other.swBuild) {}

// formatVersion is not copied but set to 1, matching the copy constructor, which leaves it at its
// default of 1.
Y4ProductInfo& Y4ProductInfo::operator=(const Y4ProductInfo& other) {
    formatVersion = 1;
    type = other.type;
    vendor = other.vendor;
    models = other.models;
    oem = other.oem;
    name = other.name;
    hw = other.hw;
    sw = other.sw;
    swBuild = other.swBuild;
    return *this;
}

Y4ProductInfo::~Y4ProductInfo() = default;

Y4ProductInfo* Y4ProductInfo::clone() const { return new Y4ProductInfo(*this); }

void Y4ProductInfo::writeToArchive(Y4Archive& archive) const {
    // Item 128 always carries 1, whatever formatVersion holds; readFromArchive stores whatever
    // value the record has.
    archive.writeUInt8(128, 1);
    archive.writeUInt32(1, type);
    archive.writeUInt32(2, vendor);
    // The uint32_t models travel as an int32 array; the reinterpret_cast keeps the bits, so a
    // model above 2^31-1 comes back unchanged through the reverse cast on reading.
    archive.writeInt32Array(3, reinterpret_cast<const int32_t*>(models.data()), static_cast<uint32_t>(models.size()));
    archive.writeUInt32(4, oem);
    archive.writeObject(5, name);
    archive.writeObject(10, hw);
    archive.writeObject(11, sw);
    archive.writeObject(12, swBuild);
    writeCaps(archive);
}

void Y4ProductInfo::readFromArchive(Y4Archive& archive) {
    archive.readUInt8(128, formatVersion);
    archive.readUInt32(1, type);
    archive.readUInt32(2, vendor);
    // Item 3 must be there: readArrayCount refuses a record without it.
    models.resize(archive.readArrayCount(3));
    archive.readInt32Array(3, reinterpret_cast<int32_t*>(models.data()), 0, 0);
    archive.readUInt32(4, oem);
    archive.readObject(5, name);
    archive.readObject(10, hw);
    archive.readObject(11, sw);
    archive.readObject(12, swBuild);
    readCaps(archive);
}

void Y4ProductInfo::writeToStream(Y4Stream& stream) const {
    stream.writeUInt32(type);
    stream.writeUInt32(vendor);
    stream.writeUInt32(static_cast<uint32_t>(models.size()));
    // Stream form of the list: a 4-byte count, then 4 bytes per model.
    for (uint32_t model : models) stream.writeUInt32(model);
    stream.writeUInt32(oem);
    name.writeToStream(stream);
    hw.writeToStream(stream);
    sw.writeToStream(stream);
    swBuild.writeToStream(stream);
    writeCaps(stream);
}

void Y4ProductInfo::readFromStream(Y4Stream& stream) {
    type = stream.readUInt32();
    vendor = stream.readUInt32();
    const uint32_t count = stream.readUInt32();
    // The count sizes nothing before its bytes are known to be there.
    if (static_cast<uint64_t>(count) * 4 > stream.available()) {
        // The product is taken in 64 bits: with count 0x40000000, count*4 in 32 bits would wrap to
        // 0 and pass the check.
        throw Y4Exception(u"Y4ProductInfo::readFromStream()", Y4Archive::kDamaged);
    }
    models.resize(count);
    for (uint32_t& model : models) model = stream.readUInt32();
    oem = stream.readUInt32();
    name.readFromStream(stream);
    hw.readFromStream(stream);
    sw.readFromStream(stream);
    swBuild.readFromStream(stream);
    readCaps(stream);
}

Y4String Y4ProductInfo::toString() const {
    // For example, type 1, vendor 2 and models {3, 4} give "type=1, vendor=2, model=[3, 4],
    // oem=..." with ", " only between models.
    Y4String text = Y4String::formatted(u"type=%u, vendor=%u, model=[", type, vendor);
    for (size_t i = 0; i < models.size(); ++i) {
        if (i != 0) text.append(Y4String(u", "));
        text.appendFormat(u"%u", models[i]);
    }
    text.appendFormat(u"], oem=%u, name=\"%@\", hw=\"%@\", sw=\"%@ (%@)\"", oem, &name, &hw, &sw, &swBuild);
    return text;
}

bool Y4ProductInfo::isCompatible(const Y4ProductInfo& other) const { return isOemCompatible(oem, other.oem); }

// In the base the caps hooks are empty, so a plain product record ends at swBuild in both forms.
void Y4ProductInfo::writeCaps(Y4Archive&) const {}
void Y4ProductInfo::writeCaps(Y4Stream&) const {}
void Y4ProductInfo::readCaps(Y4Archive&) {}
void Y4ProductInfo::readCaps(Y4Stream&) {}

// The ids in kExclusive are matched by linear search; any id not listed counts as non-exclusive.
bool isExclusiveOem(uint32_t oem) {
    static constexpr uint32_t kExclusive[] = {140, 150, 170, 240, 241, 270, 280, 480};
    return std::find(std::begin(kExclusive), std::end(kExclusive), oem) != std::end(kExclusive);
}

// Worked cases: (140, 140) are both exclusive and equal, so true; (140, 150) are both exclusive
// and differ, so false; (5, 7) are neither, so true; (170, 490) has only 170 exclusive, so it
// falls to the last line and is true; (150, 490) is false. The result is symmetric in a and b.
bool isOemCompatible(uint32_t a, uint32_t b) {
    const bool aExclusive = isExclusiveOem(a);
    const bool bExclusive = isExclusiveOem(b);
    if (aExclusive && bExclusive) return a == b;
    if (!aExclusive && !bExclusive) return true;
    return (a == 170 && b == 490) || (a == 490 && b == 170);
}

}  // namespace Zorv
