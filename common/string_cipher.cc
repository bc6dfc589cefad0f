/*
 * Enciphers and deciphers text by running it through a chain of Crypto++ filters that append to a
 * local string. Both directions use the same key and vector, so changing either one breaks the
 * reading of texts enciphered earlier.
 */
#include "common/string_cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <cstring>

namespace {

constexpr size_t kBase64LineLength = 72;

// The seven key characters followed by nine zero bytes.
const CryptoPP::byte kKey[CryptoPP::AES::DEFAULT_KEYLENGTH] = {
    'q', '8', 'm', '3', 'x', '4', 'k'};

// The first 16 characters of the stored vector text.
const char kIvText[] = "Zr9!pw@Tq7$vnX2#hm4^Ly8*bc5_Kd3";
// The minus one leaves out the terminating zero.
static_assert(sizeof(kIvText) - 1 >= CryptoPP::AES::BLOCKSIZE,
              "the vector text must cover one block");

// The cipher takes no length for the vector: it reads one block, 16 bytes, from this pointer.
const CryptoPP::byte* Iv() {
  return reinterpret_cast<const CryptoPP::byte*>(kIvText);
}

}  // namespace

std::string EncryptStringAesBase64(const char* plain) {
  if (!plain)
    return std::string();
  std::string result;
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(kKey, sizeof(kKey),
                                                             Iv());
    // With true, the whole input is pumped and finished inside this constructor. Each filter owns
    // the one attached to it, so nothing is deleted here. For example, 11 bytes are padded to 16,
    // giving 24 characters and a line feed.
    CryptoPP::StringSource source(
        plain, true,
        new CryptoPP::StreamTransformationFilter(
            encryption,
            new CryptoPP::Base64Encoder(new CryptoPP::StringSink(result), true,
                                        kBase64LineLength),
            CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
  } catch (const CryptoPP::Exception&) {
    return std::string();
  }
  return result;
}

std::string DecryptStringAesBase64(const char* cipher_base64) {
  if (!cipher_base64)
    return std::string();
  std::string result;
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(kKey, sizeof(kKey),
                                                             Iv());
    CryptoPP::StringSource source(
        cipher_base64, true,
        new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
            decryption, new CryptoPP::StringSink(result),
            CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING)));
  } catch (const CryptoPP::Exception&) {
    // The padding is checked last, so earlier blocks may already be in the result; a fresh empty
    // string drops them.
    return std::string();
  }
  return result;
}
