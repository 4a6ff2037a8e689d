#pragma once

#include "MoRUGeneric/noncopyable.h"
#include "MoRUGeneric/tstring_.h"
#include "platform/win/Registry.h"

namespace Zorv::moru {

// A registry key by root and sub-key. It keeps no key open: every read or write opens and closes the key, and the
// Windows result code of the last one is kept.
class registry : private gr1::noncopyable {
public:
    // The sub-key is trimmed and always ends with a backslash.
    registry(const gr1::tstring& sub_key, HKEY root);
    virtual ~registry();

    bool is_valid() const { return root_ != nullptr && !sub_key_.empty(); }
    HKEY root() const { return root_; }
    const gr1::tstring& sub_key() const { return sub_key_; }
    DWORD last_result() const { return last_result_; }

    // The value under sub-key + relative path.
    bool get_dword(const gr1::tstring& relative_path, const gr1::tstring& value_name, DWORD& value);
    // Creates missing keys on the way.
    bool set_dword(const gr1::tstring& relative_path, const gr1::tstring& value_name, const DWORD* value);

private:
    HKEY root_;
    gr1::tstring sub_key_;
    DWORD last_result_ = ERROR_SUCCESS;
};

// A REG_DWORD value; result receives the Windows result code (1630 for a value of another type).
bool get_dword_value(HKEY root, const gr1::tstring& key, const gr1::tstring& value_name, DWORD& value, DWORD& result);
// Writes a value, creating the key and its parents.
bool set_value(HKEY root, const gr1::tstring& key, const gr1::tstring& value_name, DWORD type, const void* data,
               DWORD size, DWORD& result);

}  // namespace Zorv::moru
