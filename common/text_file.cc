#include "common/text_file.h"

#include <string.h>

#include <set>
#include <vector>

#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "platform/kernel.h"

bool IsUtf8Text(const void* bytes, size_t length) {
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    unsigned char c = data[i];
    size_t follow = 0;
    if (c < 0x80)
      follow = 0;
    else if (c >= 0xC0 && c <= 0xDF)
      follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      follow = 2;
    else
      return false;  // a stray continuation byte, or a four-byte lead
    ++i;
    for (size_t k = 0; k < follow && i < length; ++k, ++i) {
      if ((data[i] & 0xC0) != 0x80)
        return false;
    }
  }
  return true;
}

bool LooksLikeUtf16Text(const void* bytes, size_t length) {
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  size_t units = length / 2;
  if (units == 0 || length % 2)
    return false;
  size_t zero_high = 0;
  std::set<unsigned char> lows;
  std::set<unsigned char> highs;
  for (size_t i = 0; i < units; ++i) {
    unsigned char low = data[2 * i];
    unsigned char high = data[2 * i + 1];
    if (low == 0 && high == 0)
      return i + 1 == units;  // only a final terminator may be NUL
    if (high == 0)
      ++zero_high;
    lows.insert(low);
    highs.insert(high);
  }
  if (zero_high * 2 >= units)
    return true;  // mostly Latin text
  return units >= 8 && highs.size() * 3 <= lows.size();
}

namespace {

// A NUL followed by anything but more NULs.
bool HasInnerNul(const unsigned char* bytes, size_t length) {
  const void* nul = memchr(bytes, 0, length);
  if (!nul)
    return false;
  for (const unsigned char* p = static_cast<const unsigned char*>(nul);
       p < bytes + length; ++p) {
    if (*p)
      return true;
  }
  return false;
}

}  // namespace

bool ReadTextFileAsWide(const std::wstring& path, std::wstring* text) {
  velk::FileRW file(path, true, false);
  if (!file.IsOpen())
    return false;
  int64_t size = file.GetSize();
  if (size < 3)
    return false;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  if (file.Read(buffer.data(), size) != size)
    return false;
  const unsigned char* bytes =
      reinterpret_cast<const unsigned char*>(buffer.data());
  size_t length = static_cast<size_t>(size);
  enum { kUtf8, kUtf16, kGbk } encoding;
  size_t start = 0;
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    encoding = kUtf8;
    start = 3;
  } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
    encoding = kUtf16;
    start = 2;
  } else if (IsUtf8Text(bytes, length) && !HasInnerNul(bytes, length)) {
    // Checked before the UTF-16 guess: plain ASCII and UTF-8 files must never
    // be taken for UTF-16. NULs between the characters mean it is not
    // 8-bit text (UTF-16 Latin text is valid UTF-8 byte by byte).
    encoding = kUtf8;
  } else if (LooksLikeUtf16Text(bytes, length)) {
    encoding = kUtf16;
  } else {
    encoding = kGbk;
  }
  if (encoding == kUtf16) {
    size_t end = start;
    while (end + 1 < length && (bytes[end] || bytes[end + 1]))
      end += 2;
    *text = PlatformUtf16LEToWideString(bytes + start, end - start);
  } else {
    std::string narrow(buffer.data() + start);  // up to the first NUL
    *text = encoding == kUtf8 ? Utf8ToWide(narrow) : MultiByte936ToWide(narrow);
  }
  return !text->empty();
}
