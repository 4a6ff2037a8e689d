#pragma once

#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Which product a setup belongs to. Subclasses add capability objects, stored after the base's items.
class Y4ProductInfo : public Y4Object {
public:
    Y4ProductInfo() = default;
    Y4ProductInfo(uint32_t type, uint32_t vendor, uint32_t model, uint32_t oem, const Y4String& name);
    // Copies every member; formatVersion is 1 in every record.
    Y4ProductInfo(const Y4ProductInfo& other);
    Y4ProductInfo& operator=(const Y4ProductInfo& other);
    ~Y4ProductInfo() override;

    Y4ProductInfo* clone() const override;
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    Y4String toString() const override;

    virtual bool isCompatible(const Y4ProductInfo& other) const;
    virtual void writeCaps(Y4Archive& archive) const;
    virtual void writeCaps(Y4Stream& stream) const;
    virtual void readCaps(Y4Archive& archive);
    virtual void readCaps(Y4Stream& stream);

    uint8_t formatVersion = 1;
    uint32_t type = 0;
    uint32_t vendor = 0;
    std::vector<uint32_t> models;
    uint32_t oem = 0;
    Y4String name;
    Y4String hw;
    Y4String sw;
    Y4String swBuild;
};

// OEM ids whose products go only with their own.
bool isExclusiveOem(uint32_t oem);
bool isOemCompatible(uint32_t a, uint32_t b);

}  // namespace Zorv
