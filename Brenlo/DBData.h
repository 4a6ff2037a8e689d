#pragma once

#include <cstdint>
#include <memory>

namespace Zorv {

// A typed column value. There is no NULL kind: a NULL column is stored as an empty text.
class DBData {
public:
    enum Kind : uint8_t { kInt = 1, kFloat = 2, kText = 3, kBlob = 4 };

    DBData(const DBData&) = delete;
    DBData& operator=(const DBData&) = delete;
    virtual ~DBData();
    // Copies a value of this kind from source; a text or blob value never grows its buffer.
    virtual void setValue(const void* source) = 0;
    virtual const void* value() const = 0;

    int32_t size = 0;
    uint8_t type = 0;

protected:
    DBData(uint8_t kind, int32_t byteCount) : size(byteCount), type(kind) {}
};

class DBInt : public DBData {
public:
    explicit DBInt(int64_t v) : DBData(kInt, 0), _value(v) {}
    void setValue(const void* source) override;
    const void* value() const override { return &_value; }

private:
    int64_t _value;
};

// SQLite delivers doubles; the value is kept narrowed to 32 bits.
class DBFloat : public DBData {
public:
    explicit DBFloat(float v) : DBData(kFloat, 0), _value(v) {}
    void setValue(const void* source) override;
    const void* value() const override { return &_value; }

private:
    float _value;
};

// A NUL-terminated UTF-8 text in a buffer of byteCount + 1 bytes; the text ends at its first NUL.
class DBText : public DBData {
public:
    DBText(const char* text, int byteCount);
    // Copies up to the first NUL, cut to the buffer built with.
    void setValue(const void* source) override;
    const void* value() const override { return _buffer.get(); }

private:
    std::unique_ptr<char[]> _buffer;
    int32_t _capacity;  // bytes before the terminating NUL
};

class DBBlob : public DBData {
public:
    DBBlob(const char* bytes, int byteCount);
    // Copies size bytes: a blob has no terminator to look for.
    void setValue(const void* source) override;
    const void* value() const override { return _buffer.get(); }

private:
    std::unique_ptr<char[]> _buffer;
};

}  // namespace Zorv
