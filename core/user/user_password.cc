/*
 * Turns wide text into one line of Base64 cipher text and back, passing through UTF-8 both ways;
 * an empty text skips the cipher and stays empty in either direction.
 */
#include "core/user/user_password.h"

#include "common/code_page_util.h"
#include "common/string_cipher.h"

std::wstring EncryptUserPassword(const std::wstring& text) {
  if (text.empty())
    return std::wstring();
  std::string base64 = EncryptStringAesBase64(WideToUtf8(text).c_str());
  // Line feeds of the Base64 form are left out of the table.
  std::string compact;
  for (char c : base64) {
    if (c != '\n' && c != '\r')
      compact += c;
  }
  return Utf8ToWide(compact);
}

std::wstring DecryptUserPassword(const std::wstring& enciphered) {
  if (enciphered.empty())
    return std::wstring();
  return Utf8ToWide(DecryptStringAesBase64(WideToUtf8(enciphered).c_str()));
}
