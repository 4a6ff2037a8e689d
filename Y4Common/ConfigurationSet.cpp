/*
 * Keeps each setup's category objects linked to its own category list. Every copy, move, list
 * change and archive read ends in relinkCategories. The archive holds the list at 255, the version
 * at 2, the valid values at 253, then one item per listed category under its id.
 */
#include "Y4Common/ConfigurationSet.h"

#include <utility>

namespace Zorv {

ConfigurationSet::ConfigurationSet(const Y4ProductInfo* info) {
    // The product info is cloned; a null info leaves productInfo empty.
    if (info != nullptr) productInfo.reset(info->clone());
}

template <class Other>
void ConfigurationSet::assignMembers(Other&& other) {
    // With an rvalue, each forwarded member is moved; forwarding other again is fine because each
    // line takes a different member. productInfo is a shared_ptr, so a copy shares the product
    // info with its source.
    category = std::forward<Other>(other).category;
    version = std::forward<Other>(other).version;
    system = std::forward<Other>(other).system;
    camera = std::forward<Other>(other).camera;
    user = std::forward<Other>(other).user;
    accountModification = std::forward<Other>(other).accountModification;
    network = std::forward<Other>(other).network;
    audio = std::forward<Other>(other).audio;
    alarmOut = std::forward<Other>(other).alarmOut;
    display = std::forward<Other>(other).display;
    remoteControl = std::forward<Other>(other).remoteControl;
    recording = std::forward<Other>(other).recording;
    event = std::forward<Other>(other).event;
    video = std::forward<Other>(other).video;
    audioAlarm = std::forward<Other>(other).audioAlarm;
    productInfo = std::forward<Other>(other).productInfo;
    validValue = std::forward<Other>(other).validValue;
}

// The copied category objects still point into other's list, so they are relinked to this set's
// list.
ConfigurationSet::ConfigurationSet(const ConfigurationSet& other) : Y4Object(other) {
    assignMembers(other);
    relinkCategories();
}

ConfigurationSet::ConfigurationSet(ConfigurationSet&& other) : Y4Object(other) {
    assignMembers(std::move(other));
    relinkCategories();
    // Objects left in other may still point into entries this set now holds, so relinking ties
    // them to whatever other's own list now contains.
    other.relinkCategories();
}

ConfigurationSet& ConfigurationSet::operator=(const ConfigurationSet& other) {
    if (this != &other) {
        assignMembers(other);
        relinkCategories();
    }
    return *this;
}

ConfigurationSet& ConfigurationSet::operator=(ConfigurationSet&& other) {
    if (this != &other) {
        assignMembers(std::move(other));
        relinkCategories();
        other.relinkCategories();
    }
    return *this;
}

ConfigurationSet::~ConfigurationSet() = default;

Y4Object* ConfigurationSet::categoryObject(uint8_t id) {
    // Reuses the const overload's switch; the cast only removes the const that was just added.
    return const_cast<Y4Object*>(static_cast<const ConfigurationSet*>(this)->categoryObject(id));
}

const Y4Object* ConfigurationSet::categoryObject(uint8_t id) const {
    switch (id) {
        case 3:
            return &system;
        case 4:
            return &camera;
        case 5:
            return &network;
        case 6:
            return &user;
        case 7:
            return &audioAlarm;
        case 8:
            return &audio;
        case 9:
            return &alarmOut;
        case 10:
            return &display;
        case 11:
            return &remoteControl;
        case 12:
            return &recording;
        case 13:
            return &event;
        case 14:
            return &video;
        default:
            return nullptr;
    }
}

BaseConfig* ConfigurationSet::categoryBase(uint8_t id) {
    Y4Object* object = categoryObject(id);
    // Null for ids outside 3-14 and for an object that is not a BaseConfig.
    return object != nullptr ? dynamic_cast<BaseConfig*>(object) : nullptr;
}

void ConfigurationSet::setCategories(const ConfigurationCategory& categories) {
    category.categories = categories.categories;
    relinkCategories();
}

void ConfigurationSet::relinkCategories() {
    // Objects not listed lose their link: it would point into a list that is gone.
    for (uint8_t id = 3; id <= 14; ++id) categoryBase(id)->unlink();
    // When an id is listed twice, the later entry's link wins.
    for (const ConfigurationCategory::Category& entry : category.categories) {
        if (BaseConfig* config = categoryBase(entry.id)) {
            config->categoryId = entry.id;
            // This pointer goes into category.categories, so any change that may move its entries
            // needs another relinkCategories call.
            config->categoryEntry = &entry.subKinds;
        }
    }
}

void ConfigurationSet::writeToArchive(Y4Archive& archive) const {
    archive.writeObject(255, category);
    archive.writeObject(2, version);
    archive.writeObject(253, validValue);
    // Only listed categories are written, in list order; a listed id outside 3-14 writes nothing.
    for (const ConfigurationCategory::Category& entry : category.categories) {
        if (const Y4Object* object = categoryObject(entry.id)) archive.writeObject(entry.id, *object);
    }
}

void ConfigurationSet::readFromArchive(Y4Archive& archive) {
    setup::ReadBudget budget(archive);
    try {
        archive.readObject(255, category);
        // Linking right after the list is read ties every category object to the new entries
        // before its own item is read.
        relinkCategories();
        archive.readObject(2, version);
        archive.readObject(253, validValue);
        for (const ConfigurationCategory::Category& entry : category.categories) {
            Y4Object* object = categoryObject(entry.id);
            if (object == nullptr) continue;
            archive.readObject(entry.id, *object);
            const int32_t numbers[] = {
                version.systemVersion,        version.cameraVersion,    version.networkVersion,  version.userVersion,
                version.audioAlarmVersion,    version.audioVersion,     version.alarmOutVersion, version.displayVersion,
                version.remoteControlVersion, version.recordingVersion, version.eventVersion,    version.videoVersion};
            // numbers runs in the order of ids 3-14, so entry.id - 3 picks the matching version:
            // id 13 gives index 10, eventVersion. The null check above keeps the index within
            // 0-11.
            categoryBase(entry.id)->version = numbers[entry.id - 3];
        }
    } catch (...) {
        // A list read part-way may have moved its entries: no object may keep a link into the old ones.
        relinkCategories();
        throw;
    }
}

}  // namespace Zorv
