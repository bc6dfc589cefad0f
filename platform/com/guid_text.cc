// GUID text forms and new GUIDs.

#include <sys/random.h>

#include "platform/com.h"

namespace {

constexpr int kGuidChars = 38;  // Without the terminator.

int HexValue(WCHAR c) {
  if (c >= L'0' && c <= L'9')
    return c - L'0';
  if (c >= L'a' && c <= L'f')
    return c - L'a' + 10;
  if (c >= L'A' && c <= L'F')
    return c - L'A' + 10;
  return -1;
}

// Reads |digits| hex digits at |text|; false on a non-digit.
bool ReadHex(const WCHAR* text, int digits, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(text[i]);
    if (v < 0)
      return false;
    // The first digit ends up highest: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits just fill
    // the 32 bits.
    result = (result << 4) | static_cast<uint32_t>(v);
  }
  *value = result;
  return true;
}

// Takes only the braced form and writes |guid| after the last digit has been read, so on failure
// the caller decides what is left there.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
  if (!text)
    return false;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  for (int i = 0; i < kGuidChars; ++i) {
    // A short text ends the parse here, before the checks below read fixed places as far as
    // text[38].
    if (!text[i])
      return false;
  }
  if (text[0] != L'{' || text[37] != L'}' || text[38] != L'\0' ||
      text[9] != L'-' || text[14] != L'-' || text[19] != L'-' ||
      text[24] != L'-')
    return false;
  uint32_t data1, data2, data3, byte;
  if (!ReadHex(text + 1, 8, &data1) || !ReadHex(text + 10, 4, &data2) ||
      !ReadHex(text + 15, 4, &data3))
    return false;
  GUID result;
  result.Data1 = data1;
  result.Data2 = static_cast<WORD>(data2);
  result.Data3 = static_cast<WORD>(data3);
  // Where each digit pair of Data4 starts: 20 and 22 are the fourth group, 24 is a hyphen, and the
  // last group runs from 25.
  static const int kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text + kByteOffsets[i], 2, &byte))
      return false;
    result.Data4[i] = static_cast<BYTE>(byte);
  }
  *guid = result;
  return true;
}

void FormatGuid(REFGUID guid, WCHAR* out) {
  static const WCHAR kDigits[] = L"0123456789ABCDEF";
  int pos = 0;
  auto put_hex = [&](uint32_t value, int digits) {
    // Highest digit first, leading zeros kept: 0x0A in two digits shifts by 4, then by 0, and
    // gives "0A".
    for (int i = digits - 1; i >= 0; --i)
      out[pos++] = kDigits[(value >> (i * 4)) & 0xF];
  };
  out[pos++] = L'{';
  put_hex(guid.Data1, 8);
  out[pos++] = L'-';
  put_hex(guid.Data2, 4);
  out[pos++] = L'-';
  put_hex(guid.Data3, 4);
  out[pos++] = L'-';
  put_hex(guid.Data4[0], 2);
  put_hex(guid.Data4[1], 2);
  out[pos++] = L'-';
  for (int i = 2; i < 8; ++i)
    put_hex(guid.Data4[i], 2);
  out[pos++] = L'}';
  out[pos] = L'\0';
}

// On success the caller owns the text and frees it with CoTaskMemFree.
HRESULT AllocatedText(REFGUID guid, LPOLESTR* text) {
  if (!text)
    return E_INVALIDARG;
  *text =
      static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!*text)
    return E_OUTOFMEMORY;
  FormatGuid(guid, *text);
  return S_OK;
}

}  // namespace

extern "C" {

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // |cchMax| counts the terminator: 38 is refused with nothing written, 39 is enough.
  if (!lpsz || cchMax < kGuidChars + 1)
    return 0;
  FormatGuid(rguid, lpsz);
  return kGuidChars + 1;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  return AllocatedText(rclsid, lplpsz);
}

HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
  return AllocatedText(rclsid, lplpsz);
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!pclsid)
    return E_INVALIDARG;
  // Null text fails here too. The two parsers differ in the error they return for a malformed
  // text, and both clear the output.
  if (!ParseGuid(lpsz, pclsid)) {
    *pclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
  if (!lpiid)
    return E_INVALIDARG;
  if (!ParseGuid(lpsz, lpiid)) {
    *lpiid = GUID_NULL;
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
  if (!pguid)
    return E_INVALIDARG;
  BYTE bytes[sizeof(GUID)];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    // getrandom may give fewer bytes than asked for, so the loop goes on from |got| until all 16
    // are there.
    ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n <= 0)
      return E_FAIL;
    got += static_cast<size_t>(n);
  }
  GUID guid;
  // The top byte is widened before its shift, since as a promoted int it could run into the sign
  // bit.
  guid.Data1 = bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
               static_cast<uint32_t>(bytes[3]) << 24;
  guid.Data2 = static_cast<WORD>(bytes[4] | bytes[5] << 8);
  // Version 4 (random), variant 1.
  guid.Data3 =
      static_cast<WORD>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i)
    guid.Data4[i] = bytes[8 + i];
  // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF, 0x00 becomes
  // 0x80.
  guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);
  *pguid = guid;
  return S_OK;
}

}  // extern "C"
