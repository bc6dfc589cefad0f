// An owned, open registry key: created or opened on construction, closed on
// destruction. Calls return the registry's result code (0 on success).

#ifndef BASE_REGISTRY_H_
#define BASE_REGISTRY_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/registry.h"

BASE_VARIANT_BEGIN

namespace base {
namespace win {

class RegKey {
 public:
  RegKey();
  // Access that can change the key (set values, create subkeys or links)
  // creates a missing subkey; other access only opens an existing one. A
  // null root leaves the object empty. Test Valid() for the outcome.
  RegKey(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  ~RegKey();

  LONG Create(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  LONG CreateWithDisposition(HKEY rootkey,
                             const wchar_t* subkey,
                             DWORD* disposition,
                             REGSAM access);
  LONG Open(HKEY rootkey, const wchar_t* subkey, REGSAM access);
  void Close();

  bool Valid() const { return key_ != nullptr; }
  HKEY Handle() const { return key_; }

  // A subkey that has subkeys of its own is not deleted.
  LONG DeleteKey(const wchar_t* name);
  LONG DeleteValue(const wchar_t* name);

  // Reads a REG_SZ or REG_EXPAND_SZ value (expanded) of up to 1023
  // characters; other types give ERROR_CANTREAD, longer texts
  // ERROR_MORE_DATA. |out| changes only on success.
  LONG ReadValue(const wchar_t* name, std::wstring* out) const;
  // Raw data; for string types |size| counts two bytes per character.
  LONG WriteValue(const wchar_t* name,
                  const void* data,
                  DWORD size,
                  DWORD type);
  // A REG_SZ value with its terminator.
  LONG WriteValueString(const wchar_t* name, const wchar_t* value);

 private:
  HKEY key_;

  DISALLOW_COPY_AND_ASSIGN(RegKey);
};

}  // namespace win
}  // namespace base

BASE_VARIANT_END

#endif  // BASE_REGISTRY_H_
