/*
 * Reads and writes DWORD registry values. Each call opens the key through KeyHolder, which closes
 * it on every return. registry keeps a root and a trimmed sub-key, puts them in front of the
 * caller's relative path, and stores each call's Windows result in last_result_.
 */
#include "MoRUUtil/Q6Registry.h"

#include "MoRUGeneric/console_logger.h"

namespace Zorv::moru {

namespace {

// These are the six characters that isspace treats as blank in the C locale.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Closes a key on every way out.
class KeyHolder {
public:
    // The key stays null when an open or create fails, so the destructor closes only a key that
    // was really opened.
    HKEY key = nullptr;
    ~KeyHolder() {
        if (key) RegCloseKey(key);
    }
};

}  // namespace

registry::registry(const gr1::tstring& sub_key, HKEY root) : root_(root) {
    const std::u16string& text = sub_key.str();
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    std::u16string trimmed = text.substr(begin, end - begin);
    // For example, "  Software\App " becomes "Software\App\". A blank sub-key becomes a single
    // backslash, which still passes is_valid.
    if (trimmed.empty() || trimmed.back() != u'\\') trimmed += u'\\';
    sub_key_ = trimmed;
}

registry::~registry() = default;

bool registry::get_dword(const gr1::tstring& relative_path, const gr1::tstring& value_name, DWORD& value) {
    if (!is_valid()) {
        MORU_ASSERT_REPORT(3, "is_valid()");
        return false;
    }
    return get_dword_value(root_, sub_key_ + relative_path, value_name, value, last_result_);
}

bool registry::set_dword(const gr1::tstring& relative_path, const gr1::tstring& value_name, const DWORD* value) {
    if (!is_valid()) {
        MORU_ASSERT_REPORT(3, "is_valid()");
        return false;
    }
    // A null value is rejected by set_value before any registry call, and last_result_ then keeps
    // the previous call's code.
    return set_value(root_, sub_key_ + relative_path, value_name, REG_DWORD, value, sizeof(DWORD), last_result_);
}

bool get_dword_value(HKEY root, const gr1::tstring& key, const gr1::tstring& value_name, DWORD& value, DWORD& result) {
    KeyHolder holder;
    result = static_cast<DWORD>(RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &holder.key));
    if (result != ERROR_SUCCESS) {
        holder.key = nullptr;
        MORU_ASSERT_REPORT(4, "moru::is_valid(sh)");
        return false;
    }
    DWORD type = 0, size = 0;
    // This first query passes no buffer and learns only the type and size, so a value of another
    // type is caught before its data is read.
    result = static_cast<DWORD>(RegQueryValueExW(holder.key, value_name.c_str(), nullptr, &type, nullptr, &size));
    if (result != ERROR_SUCCESS) {
        MORU_ASSERT_REPORT(4, "result == ERROR_SUCCESS");
        return false;
    }
    if (type != REG_DWORD) {
        MORU_ASSERT_REPORT(4, "type == REG_DWORD");
        // Storing ERROR_DATATYPE_MISMATCH lets a caller tell a wrong type from a missing value.
        result = ERROR_DATATYPE_MISMATCH;
        return false;
    }
    DWORD data = 0;
    // size is reset to 4 because the first query replaced it with the stored size.
    size = sizeof data;
    result = static_cast<DWORD>(
        RegQueryValueExW(holder.key, value_name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size));
    if (result != ERROR_SUCCESS) return false;
    // value changes only on success.
    value = data;
    return true;
}

bool set_value(HKEY root, const gr1::tstring& key, const gr1::tstring& value_name, DWORD type, const void* data,
               DWORD size, DWORD& result) {
    // Null data or a zero size returns before any registry call and leaves result untouched.
    if (data == nullptr || size == 0) {
        MORU_ASSERT_REPORT(3, "data != NULL && size != 0");
        return false;
    }
    KeyHolder holder;
    // This opens the key if it exists; otherwise it creates the key and any missing parents.
    // Either way the key has write access only.
    result = static_cast<DWORD>(RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                                nullptr, &holder.key, nullptr));
    if (result != ERROR_SUCCESS) {
        holder.key = nullptr;
        MORU_ASSERT_REPORT(4, "result == ERROR_SUCCESS");
        return false;
    }
    result = static_cast<DWORD>(
        RegSetValueExW(holder.key, value_name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
    return result == ERROR_SUCCESS;
}

}  // namespace Zorv::moru
