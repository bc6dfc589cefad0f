#include "kestrel/media/net/net_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestrel/media/net/net_log.h"

namespace {

const char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

int Base64Value(char c) {
  const char* found = c ? strchr(kBase64, c) : nullptr;
  return found ? static_cast<int>(found - kBase64) : -1;
}

}  // namespace

const char* net_find_bytes(const char* haystack,
                           int32_t length,
                           const char* needle) {
  const size_t needle_length = strlen(needle);
  if (length < static_cast<int32_t>(needle_length))
    return nullptr;
  return static_cast<const char*>(
      memmem(haystack, static_cast<size_t>(length), needle, needle_length));
}

char* net_copy_range(const char* begin, const char* end) {
  const size_t length = static_cast<size_t>(end - begin);
  char* copy = static_cast<char*>(net_calloc(length + 1));
  if (copy)
    memcpy(copy, begin, length);
  return copy;
}

void* net_calloc(size_t size) {
  void* memory = calloc(1, size ? size : 1);
  if (!memory)
    print_message(MSGL_ERROR, "could not allocate memory\n");
  return memory;
}

char* net_strdup(const char* text) {
  if (!text)
    return nullptr;
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(net_calloc(length + 1));
  if (copy)
    memcpy(copy, text, length);
  return copy;
}

void net_set_text(char** target, const char* text) {
  char* copy = net_strdup(text);
  free(*target);
  *target = copy;
}

bool is_url_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return c && strchr("!#$%&*+,-./:;=?@_~", c) != nullptr;
}

char* url_escape(const char* text) {
  if (!text)
    return nullptr;
  const size_t length = strlen(text);
  char* out = static_cast<char*>(net_calloc(length * 3 + 1));
  if (!out)
    return nullptr;
  char* cursor = out;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_url_char(c)) {
      *cursor++ = static_cast<char>(c);
    } else {
      snprintf(cursor, 4, "%%%02X", c);
      cursor += 3;
    }
  }
  return out;
}

char* url_unescape(const char* text) {
  if (!text)
    return nullptr;
  const size_t length = strlen(text);
  char* out = static_cast<char*>(net_calloc(length + 1));
  if (!out)
    return nullptr;
  char* cursor = out;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '%' && i + 2 < length && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      *cursor++ =
          static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      *cursor++ = text[i];
    }
  }
  return out;
}

int base64_encode(const unsigned char* data,
                  size_t length,
                  char* out,
                  size_t capacity) {
  const size_t needed = (length + 2) / 3 * 4;
  if (needed + 1 > capacity)
    return -1;
  char* cursor = out;
  for (size_t i = 0; i < length; i += 3) {
    const unsigned value = (data[i] << 16) |
                           (i + 1 < length ? data[i + 1] << 8 : 0) |
                           (i + 2 < length ? data[i + 2] : 0);
    *cursor++ = kBase64[(value >> 18) & 63];
    *cursor++ = kBase64[(value >> 12) & 63];
    *cursor++ = i + 1 < length ? kBase64[(value >> 6) & 63] : '=';
    *cursor++ = i + 2 < length ? kBase64[value & 63] : '=';
  }
  *cursor = '\0';
  return static_cast<int>(needed);
}

int base64_decode(const char* text, unsigned char* out, size_t capacity) {
  size_t written = 0;
  unsigned value = 0;
  int bits = 0;
  for (const char* cursor = text; *cursor && *cursor != '='; ++cursor) {
    const int digit = Base64Value(*cursor);
    if (digit < 0)
      break;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (written >= capacity) {
        print_message(MSGL_ERROR, "internal error: base64 overflow!\n");
        return -1;
      }
      out[written++] = static_cast<unsigned char>((value >> bits) & 0xFF);
    }
  }
  return static_cast<int>(written);
}
