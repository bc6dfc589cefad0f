// Saved passwords and binding tokens are kept in the tables enciphered with
// the runtime base's string cipher, never in clear text. The whole text is
// enciphered (as UTF-8), so long texts and any character come back whole.

#ifndef CORE_USER_USER_PASSWORD_H_
#define CORE_USER_USER_PASSWORD_H_

#include <string>

std::wstring EncryptUserPassword(const std::wstring& text);
// Empty for a text that does not decipher.
std::wstring DecryptUserPassword(const std::wstring& enciphered);

#endif  // CORE_USER_USER_PASSWORD_H_
