/*
 * Wraps one registry key handle and passes the registry's result codes back to the caller.
 * Creating or opening first closes the key already held, so an object owns at most one handle, and
 * the destructor closes the last. Reads go through a fixed stack buffer, are checked for type and
 * length, and reach the output string at the very end. Text sizes are counted at two bytes per
 * character throughout.
 */
#include "base/registry.h"

#include "base/base_variant.h"
#include "base/logging.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {
namespace win {

namespace {

// Characters of the read buffer (2048 bytes of platform text).
const DWORD kMaxStringLength = 1024;

}  // namespace

RegKey::RegKey() : key_(nullptr) {}

RegKey::RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access)
    : key_(nullptr) {
  // Leaves before Create or Open, whose DCHECKs demand a root.
  if (!rootkey)
    return;
  // One of these bits is enough to choose Create: KEY_ALL_ACCESS has them, KEY_READ has none. The
  // result code is dropped here, so Valid() is how a caller learns of failure.
  if (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK))
    Create(rootkey, subkey, access);
  else
    Open(rootkey, subkey, access);
}

RegKey::~RegKey() {
  Close();
}

LONG RegKey::Create(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  DWORD disposition_value;
  return CreateWithDisposition(rootkey, subkey, &disposition_value, access);
}

LONG RegKey::CreateWithDisposition(HKEY rootkey,
                                   const wchar_t* subkey,
                                   DWORD* disposition,
                                   REGSAM access) {
  DCHECK(rootkey && subkey && access && disposition);
  // Closing first keeps the old handle from leaking when key_ is overwritten. It also means that a
  // failed call does not keep the earlier key, and that rootkey must not be this object's own
  // handle.
  Close();
  return RegCreateKeyExW(rootkey, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         access, nullptr, &key_, disposition);
}

LONG RegKey::Open(HKEY rootkey, const wchar_t* subkey, REGSAM access) {
  DCHECK(rootkey && subkey && access);
  Close();
  LONG result = RegOpenKeyExW(rootkey, subkey, 0, access, &key_);
  // Keeps Valid() false and stops Close() from closing a handle that was not opened.
  if (result != ERROR_SUCCESS)
    key_ = nullptr;
  return result;
}

void RegKey::Close() {
  if (key_) {
    RegCloseKey(key_);
    key_ = nullptr;
  }
}

LONG RegKey::DeleteKey(const wchar_t* name) {
  DCHECK(key_);
  DCHECK(name);
  return RegDeleteKeyW(key_, name);
}

LONG RegKey::DeleteValue(const wchar_t* name) {
  DCHECK(key_);
  return RegDeleteValueW(key_, name);
}

LONG RegKey::ReadValue(const wchar_t* name, std::wstring* out) const {
  DCHECK(out);
  // One element more than the registry may fill, so a value that fills the
  // buffer without its own terminator still ends in one.
  wchar_t raw[kMaxStringLength + 1] = {0};
  DWORD type = REG_SZ;
  // In bytes: 1024 * 2 = 2048 going in, and the value's stored size coming out.
  DWORD size = kMaxStringLength * 2;
  LONG result = RegQueryValueExW(key_, name, nullptr, &type,
                                 reinterpret_cast<BYTE*>(raw), &size);
  if (result != ERROR_SUCCESS)
    return result;
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    return ERROR_CANTREAD;
  // Ends the text where the data ended. For 2048 bytes, size / 2 is 1024, the index of the spare
  // last element; for 8 bytes it is 4.
  raw[size / 2 < kMaxStringLength ? size / 2 : kMaxStringLength] = 0;
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[kMaxStringLength];
    DWORD length = ExpandEnvironmentStringsW(raw, expanded, kMaxStringLength);
    // The length includes the terminator, so 1024 still fits and a larger one means the text was
    // cut off; 0 means the expansion failed.
    if (length == 0 || length > kMaxStringLength)
      return ERROR_MORE_DATA;
    out->assign(expanded);
    return ERROR_SUCCESS;
  }
  out->assign(raw);
  return ERROR_SUCCESS;
}

LONG RegKey::WriteValue(const wchar_t* name,
                        const void* data,
                        DWORD size,
                        DWORD type) {
  DCHECK(data || !size);
  return RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                        size);
}

LONG RegKey::WriteValueString(const wchar_t* name, const wchar_t* value) {
  // A null value is stored as empty text, which is 2 bytes with its terminator; "abc" takes (3 +
  // 1) * 2 = 8.
  std::wstring text(value ? value : L"");
  return WriteValue(name, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * 2), REG_SZ);
}

}  // namespace win
}  // namespace base

BASE_VARIANT_END
