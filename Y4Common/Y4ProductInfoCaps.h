#pragma once

#include <cstdint>
#include <set>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4Stream.h"

namespace Zorv::Y4ProductInfoCaps {

// What a remotely accessible product offers. Items 14-17 came later: absent, they read as 0.
class RemoteAccessableCaps : public Y4Object {
public:
    bool item1 = false, item2 = false, item3 = false, item4 = false, item5 = false, item6 = false, item7 = false;
    bool item8 = false, item9 = false, item10 = false, item11 = false, item12 = false, item13 = false;
    bool item14 = false;
    uint8_t item15 = 0, item16 = 0, item17 = 0;

    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
};

class CharacterSetCaps : public Y4Object {
public:
    uint8_t item1 = 0;

    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
};

// What a remotely administrable service offers. Stored by item number, not in member order.
class RemoteAdminCaps : public Y4Object {
public:
    bool item1 = false;
    uint8_t item2 = 0;
    bool item3 = false, item4 = false, item5 = false;
    uint8_t item12 = 1;
    bool item6 = false;
    uint8_t item7 = 0, item8 = 0;
    std::set<uint8_t> item9;
    bool item10 = false;
    uint8_t item11 = 0, item13 = 0;
    uint16_t item14 = 0;
    uint8_t item15 = 5;
    // What item 15 becomes when a file lacks it; not stored.
    uint8_t item15Fallback = 5;

    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
};

}  // namespace Zorv::Y4ProductInfoCaps
