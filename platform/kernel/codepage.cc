// Code pages (platform/DESIGN.md): MultiByteToWideChar/WideCharToMultiByte for
// the ANSI code page (936 unless changed), UTF-8 and a few single-byte
// pages. Double-byte pages go through iconv; UTF-8 is decoded here so that
// invalid input is replaced exactly as documented.

#include <errno.h>
#include <iconv.h>
#include <string.h>
#include <wchar.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/text.h"

namespace {

// Changes only through PlatformSetAnsiCodePage, which stores nothing outside Supported's list. A
// conversion call reads it once, in Resolve, so a change made on another thread cannot mix two
// pages within one call.
std::atomic<UINT> g_ansi_code_page{936};

bool Supported(UINT page) {
  return page == 936 || page == CP_UTF8 || page == 20127 || page == 28591 ||
         page == 1252;
}

// The three aliases share the one stored page. Resolving must come before Supported, which does
// not know the aliases, and before the flag checks: with the stored page at UTF-8, a CP_ACP call
// follows the UTF-8 rules.
UINT Resolve(UINT page) {
  if (page == CP_ACP || page == CP_OEMCP || page == CP_THREAD_ACP)
    return g_ansi_code_page.load();
  return page;
}

// Null for the pages converted without iconv. A page added to Supported needs a name here or its
// own branch in both DecodeBytes and EncodeWide; otherwise GetConverter gives null for it.
const char* IconvName(UINT page) {
  switch (page) {
    case 936:
      return "CP936";
    case 1252:
      return "CP1252";
    default:
      return nullptr;
  }
}

// One converter per thread and direction (iconv_t is not thread-safe).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd_);
  }
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the state
    return cd_;
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

 private:
  iconv_t cd_;
};

// The cache belongs to the calling thread and owns the converter until that thread ends, so the
// pointer must not be passed to another thread. Each direction has its own key.
Converter* GetConverter(UINT page, bool to_wide) {
  thread_local std::map<std::pair<UINT, bool>, std::unique_ptr<Converter>>
      cache;
  auto key = std::make_pair(page, to_wide);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const char* name = IconvName(page);
    if (!name)
      return nullptr;
    std::unique_ptr<Converter> c(to_wide ? new Converter("UTF-32LE", name)
                                         : new Converter(name, "UTF-32LE"));
    // A converter whose iconv_open failed is cached too, so later calls on this thread get null at
    // once instead of trying to open it again.
    it = cache.emplace(key, std::move(c)).first;
  }
  return it->second->ok() ? it->second.get() : nullptr;
}

wchar_t DefaultUnicodeChar(UINT page) {
  return page == 936 ? L'\x30FB' : L'?';
}

// Decodes bytes of a page; returns false on invalid input (with the
// replacements made).
bool DecodeBytes(UINT page, const char* src, size_t length, std::wstring* out) {
  out->clear();
  if (page == CP_UTF8) {
    bool valid = true;
    *out = platform::kernel::Utf8ToWide(src, length, &valid);
    return valid;
  }
  if (page == 28591) {
    for (size_t i = 0; i < length; ++i)
      *out += static_cast<wchar_t>(static_cast<unsigned char>(src[i]));
    return true;
  }
  if (page == 20127) {
    bool valid = true;
    for (size_t i = 0; i < length; ++i) {
      unsigned char b = static_cast<unsigned char>(src[i]);
      if (b >= 0x80) {
        valid = false;
        *out += L'?';
      } else {
        *out += static_cast<wchar_t>(b);
      }
    }
    return valid;
  }
  Converter* conv = GetConverter(page, true);
  if (!conv)
    return false;
  iconv_t cd = conv->get();
  bool valid = true;
  char* in = const_cast<char*>(src);
  size_t in_left = length;
  uint32_t buffer[256];
  // A round yields at most 256 UTF-32 units. iconv moves in and in_left past what it took, so
  // after E2BIG the next round resumes where this one stopped. Units finished before an error are
  // appended first, which keeps the replacement in its right place: on page 936, 'A' and then a
  // lone 0x81 give 'A', EINVAL, and U+30FB for the 0x81.
  while (in_left > 0) {
    char* o = reinterpret_cast<char*>(buffer);
    size_t o_left = sizeof(buffer);
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    size_t produced = (sizeof(buffer) - o_left) / 4;
    for (size_t i = 0; i < produced; ++i)
      *out += static_cast<wchar_t>(buffer[i]);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG)
        continue;
      // EILSEQ or EINVAL (a lead byte at the end): one default character for
      // the byte, then go on with the next.
      valid = false;
      *out += DefaultUnicodeChar(page);
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return valid;
}

// Encodes wide text; unmappable characters become `fallback` and set
// *used_default. Returns false when a character was invalid for UTF-8 (a
// surrogate or above U+10FFFF).
bool EncodeWide(UINT page,
                const wchar_t* src,
                size_t length,
                const std::string& fallback,
                std::string* out,
                bool* used_default) {
  out->clear();
  *used_default = false;
  if (page == CP_UTF8) {
    bool valid = true;
    for (size_t i = 0; i < length; ++i) {
      uint32_t c = static_cast<uint32_t>(src[i]);
      if (!platform::kernel::IsUnicodeScalar(c))
        valid = false;
    }
    *out = platform::kernel::WideToUtf8(src, length);
    return valid;
  }
  if (page == 28591 || page == 20127) {
    // Both pages match the first Unicode code points, so a range test is the whole mapping: U+00E9
    // is the byte 0xE9 in 28591 but becomes the fallback in 20127.
    uint32_t limit = page == 28591 ? 0xFF : 0x7F;
    for (size_t i = 0; i < length; ++i) {
      uint32_t c = static_cast<uint32_t>(src[i]);
      if (c > limit) {
        *out += fallback;
        *used_default = true;
      } else {
        *out += static_cast<char>(c);
      }
    }
    return true;
  }
  Converter* conv = GetConverter(page, false);
  if (!conv)
    return false;
  iconv_t cd = conv->get();
  std::u32string units(src, src + length);
  char* in = reinterpret_cast<char*>(&units[0]);
  size_t in_left = length * 4;
  char buffer[1024];
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof(buffer);
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    out->append(buffer, sizeof(buffer) - o_left);
    if (rc == static_cast<size_t>(-1)) {
      // A full buffer is no failure: its bytes are already in out, and the next round goes on from
      // in. Other errors stop at a character that cannot be converted, which is replaced whole by
      // skipping its four bytes.
      if (errno == E2BIG)
        continue;
      *out += fallback;
      *used_default = true;
      in += 4;
      in_left = in_left >= 4 ? in_left - 4 : 0;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT CodePage,
                               DWORD dwFlags,
                               LPCCH lpMultiByteStr,
                               int cbMultiByte,
                               LPWSTR lpWideCharStr,
                               int cchWideChar) {
  // The checks run in order: pointers and sizes, page, flags, then the bytes themselves. The first
  // to fail sets the last error and returns 0. A null output is accepted only with size 0.
  UINT page = Resolve(CodePage);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
      cchWideChar < 0 || (!lpWideCharStr && cchWideChar != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!Supported(page)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed = page == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                  : (MB_PRECOMPOSED | MB_COMPOSITE |
                                     MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminator is converted and counted as well, so "abc" has length 4. An explicit
  // length is taken as given: zeros inside it are converted, and no terminator is added here.
  size_t length = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1
                                    : static_cast<size_t>(cbMultiByte);
  std::wstring out;
  bool valid = DecodeBytes(page, lpMultiByteStr, length, &out);
  if (!valid && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return platform::kernel::AnswerConverted(out, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage,
                               DWORD dwFlags,
                               LPCWCH lpWideCharStr,
                               int cchWideChar,
                               LPSTR lpMultiByteStr,
                               int cbMultiByte,
                               LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  UINT page = Resolve(CodePage);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 ||
      cbMultiByte < 0 || (!lpMultiByteStr && cbMultiByte != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!Supported(page)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (page == CP_UTF8) {
    // The UTF-8 path uses no default character, so asking for one, or whether one was used, is a
    // parameter error, reported before the flags are looked at.
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else if (dwFlags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS |
                                           WC_SEPCHARS | WC_DEFAULTCHAR |
                                           WC_NO_BEST_FIT_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t length = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1
                                    : static_cast<size_t>(cchWideChar);
  std::string fallback = "?";
  // At most two bytes are taken, enough for one double-byte character; strnlen stops earlier at a
  // terminator. An empty default string leaves the '?'.
  if (lpDefaultChar && *lpDefaultChar)
    fallback.assign(lpDefaultChar, strnlen(lpDefaultChar, 2));
  std::string out;
  bool used_default = false;
  bool valid =
      EncodeWide(page, lpWideCharStr, length, fallback, &out, &used_default);
  if (!valid && (dwFlags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Written before the output size is considered, so a size query reports it too.
  if (lpUsedDefaultChar)
    *lpUsedDefaultChar = used_default ? TRUE : FALSE;
  return platform::kernel::AnswerConverted(out, lpMultiByteStr, cbMultiByte);
}

UINT WINAPI GetACP(void) {
  return g_ansi_code_page.load();
}

UINT WINAPI GetOEMCP(void) {
  return g_ansi_code_page.load();
}

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT page = Resolve(CodePage);
  // UTF-8 gives FALSE even for bytes that begin a longer sequence; only double-byte lead bytes
  // count.
  if (page == 936)
    return TestChar >= 0x81 && TestChar <= 0xFE;
  return FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
  return IsDBCSLeadByteEx(CP_ACP, TestChar);
}

// Refuses CP_ACP and the other aliases, since Supported lists concrete pages only; Resolve
// therefore never yields an alias.
BOOL PlatformSetAnsiCodePage(UINT CodePage) {
  if (!Supported(CodePage))
    return FALSE;
  g_ansi_code_page.store(CodePage);
  return TRUE;
}

}  // extern "C"
