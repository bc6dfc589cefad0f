// Enciphers short texts (stored login passwords) with a fixed key so they are
// not kept in plain text. The key ships with the program: this hides the
// text from a casual look, it does not protect it from anyone who has the
// program.

#ifndef COMMON_STRING_CIPHER_H_
#define COMMON_STRING_CIPHER_H_

#include <string>

// AES-128-CBC with PKCS #7 padding, as Base64 with a line feed after every
// 72 characters and at the end. Empty on any error.
std::string EncryptStringAesBase64(const char* plain);
// The reverse; characters outside the Base64 alphabet (line feeds included)
// are ignored. Empty on any error (wrong length, bad padding).
std::string DecryptStringAesBase64(const char* cipher_base64);

#endif  // COMMON_STRING_CIPHER_H_
