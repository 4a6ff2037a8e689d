/*
 * Declares file_basic, whose open flags combine an access index, a share code and independent
 * bits. Each of its file operations is virtual, so a subclass can replace any one of them.
 */
#pragma once

#include <cstdint>

#include "MoRUGeneric/tstring_.h"
#include "platform/win/FileApi.h"

namespace Zorv::moru {

// A Win32 file handle with the path it was opened by. Only an owned handle is closed by the destructor.
class file_basic {
public:
    // Open flags.
    enum : std::uint32_t {
        // These are indices 0-3 into the access table of open, not bits. Flags of 0 open the file
        // read-only, share nothing, make the handle inheritable and require the file to exist.
        access_read = 0x0,
        access_write = 0x1,
        access_read_write = 0x2,
        access_none = 0x3,
        access_mask = 0x3,
        // These are codes within share_mask, not bits that combine: share_read|share_write gives
        // share_write.
        share_read = 0x20,
        share_write = 0x30,
        share_read_write = 0x40,
        share_mask = 0x70,
        no_inherit = 0x80,
        // create replaces an existing file unless keep_existing is also set.
        create = 0x1000,
        keep_existing = 0x2000,
        text = 0x4000,
        binary = 0x8000,
        // Each of these four adds its matching FILE_FLAG_ attribute to the CreateFileW call.
        no_buffering = 0x10000,
        write_through = 0x20000,
        random_access = 0x40000,
        sequential_scan = 0x80000,
    };

    file_basic() = default;
    file_basic(const gr1::tstring& path, std::uint32_t flags);
    file_basic(const file_basic&) = delete;
    file_basic& operator=(const file_basic&) = delete;

    virtual ~file_basic();
    virtual bool open(const gr1::tstring& path, std::uint32_t flags);
    virtual std::uint32_t read(void* buffer, std::uint32_t count, DWORD* error = nullptr);
    virtual std::uint32_t write(const void* buffer, std::uint32_t count, DWORD* error = nullptr);
    virtual bool seek(std::int64_t distance, DWORD origin);
    virtual bool set_size(std::uint64_t size);
    virtual void set_path(const gr1::tstring& path);
    virtual gr1::tstring file_name() const;
    virtual gr1::tstring path() const;
    virtual gr1::tstring title() const;
    virtual std::uint64_t tell() const;
    virtual std::uint64_t size() const;
    virtual bool is_valid() const;
    // The caller deletes the returned object.
    virtual file_basic* duplicate() const;
    virtual bool reserved(void*, void*, void*, void*);
    virtual bool lock(std::uint64_t offset, std::uint64_t length);
    virtual bool unlock(std::uint64_t offset, std::uint64_t length);
    virtual void close();
    virtual bool flush();
    virtual bool try_close();
    virtual bool last_write_time(std::int64_t& time) const;
    virtual bool last_write_filetime(FILETIME& time) const;
    virtual bool last_access_time(std::int64_t& time) const;
    virtual bool last_access_filetime(FILETIME& time) const;
    virtual bool creation_time(std::int64_t& time) const;
    virtual bool creation_filetime(FILETIME& time) const;

    HANDLE handle() const { return handle_; }
    bool owned() const { return owned_; }

private:
    // INVALID_HANDLE_VALUE, not null, marks a missing handle, so a default-constructed object is
    // invalid.
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // A successful open sets this, and the destructor closes handle_ only when it is set.
    bool owned_ = false;
    // Holds the full path from open; close and try_close clear it, and set_path replaces it.
    gr1::tstring path_;
};

}  // namespace Zorv::moru
