#pragma once

#include <memory>

#include "Y4Common/AccountModification.h"
#include "Y4Common/AlarmOutConfig.h"
#include "Y4Common/AudioAlarmConfig.h"
#include "Y4Common/AudioConfig.h"
#include "Y4Common/CameraConfig.h"
#include "Y4Common/ConfigurationCategory.h"
#include "Y4Common/DisplayConfig.h"
#include "Y4Common/EventConfig.h"
#include "Y4Common/NetworkConfig.h"
#include "Y4Common/RecordingConfig.h"
#include "Y4Common/RemoteControlConfig.h"
#include "Y4Common/SystemConfig.h"
#include "Y4Common/UserConfig.h"
#include "Y4Common/Version.h"
#include "Y4Common/VideoConfig.h"
#include "Y4Common/Y4ProductInfo.h"
#include "Y4Common/Y4SetupValidValue.h"

namespace Zorv {

// The complete setup: the list of present categories and sub-kinds, and one object per category. Every category
// object listed links to its own entry of this set's list; copies and moves link to their own list.
class ConfigurationSet : public Y4Object {
public:
    explicit ConfigurationSet(const Y4ProductInfo* info = nullptr);
    ConfigurationSet(const ConfigurationSet& other);
    ConfigurationSet(ConfigurationSet&& other);
    ConfigurationSet& operator=(const ConfigurationSet& other);
    ConfigurationSet& operator=(ConfigurationSet&& other);
    ~ConfigurationSet() override;

    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;

    // Replaces the category list by a copy of categories' and links the category objects to it.
    void setCategories(const ConfigurationCategory& categories);
    // Links every category object listed to its entry and unlinks the others.
    void relinkCategories();

    // The category object of id 3-14, null for other ids.
    Y4Object* categoryObject(uint8_t id);
    const Y4Object* categoryObject(uint8_t id) const;
    BaseConfig* categoryBase(uint8_t id);

    ConfigurationCategory category;
    Version version;
    SystemConfig system;
    CameraConfig camera;
    UserConfig user;
    AccountModification accountModification;
    NetworkConfig network;
    AudioConfig audio;
    AlarmOutConfig alarmOut;
    DisplayConfig display;
    RemoteControlConfig remoteControl;
    RecordingConfig recording;
    EventConfig event;
    VideoConfig video;
    AudioAlarmConfig audioAlarm;
    std::shared_ptr<Y4ProductInfo> productInfo;
    Y4SetupValidValue validValue;

private:
    template <class Other>
    void assignMembers(Other&& other);
};

}  // namespace Zorv
