/*
 * Converts text between wide strings and the UTF-8, 936 and ANSI code pages. The plain conversions
 * only pick a code page for one of two helpers, FromWide and ToWide; GbkToUtf8 chains both, with
 * wide text as the step between. An empty result may mean empty input or a failed conversion,
 * since the two aren't told apart. EscapeAnsiText builds on WideToAnsi, while WideToAnsiShared
 * does its own two passes through a buffer kept per thread.
 */
#include "common/code_page_util.h"

#include <vector>

#include "platform/kernel.h"

namespace {

const UINT kGbkCodePage = 936;

std::string FromWide(UINT code_page, const std::wstring& text) {
  // The system call treats a length of 0 as an error, so empty text is answered before it.
  if (text.empty())
    return std::string();
  int length = static_cast<int>(text.size());
  // The first pass only measures. The length is passed explicitly, so no terminator is counted and
  // zeros inside the text are converted like other characters.
  int needed = WideCharToMultiByte(code_page, 0, text.data(), length, nullptr,
                                   0, nullptr, nullptr);
  if (needed <= 0)
    return std::string();
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), length, &out[0], needed,
                      nullptr, nullptr);
  return out;
}

std::wstring ToWide(UINT code_page, const std::string& text) {
  if (text.empty())
    return std::wstring();
  int length = static_cast<int>(text.size());
  // The usual code pages make at most one character of a byte (an invalid
  // byte becomes one default character): one pass into room for every byte
  // rather than a pass to count and a second to convert (a skin's
  // definition is a few hundred kilobytes read at every start).
  std::wstring out(text.size(), L'\0');
  int made =
      MultiByteToWideChar(code_page, 0, text.data(), length, &out[0], length);
  // Reached when a code page makes more characters than there are bytes; only then is the text
  // measured and converted again.
  if (made <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    made = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
    if (made <= 0)
      return std::wstring();
    out.assign(static_cast<size_t>(made), L'\0');
    made =
        MultiByteToWideChar(code_page, 0, text.data(), length, &out[0], made);
  }
  if (made <= 0)
    return std::wstring();
  // Cuts off the unused tail: three GBK bytes holding one letter and one double-byte character
  // fill two of the three places.
  out.resize(static_cast<size_t>(made));
  return out;
}

}  // namespace

std::string WideToGbk(const std::wstring& text) {
  return FromWide(kGbkCodePage, text);
}

std::wstring MultiByte936ToWide(const std::string& text) {
  return ToWide(kGbkCodePage, text);
}

std::string WideToUtf8(const std::wstring& text) {
  return FromWide(CP_UTF8, text);
}

std::string GbkToUtf8(const std::string& text) {
  return WideToUtf8(MultiByte936ToWide(text));
}

std::wstring Utf8ToWide(const std::string& text) {
  return ToWide(CP_UTF8, text);
}

std::string WideToAnsi(const std::wstring& text) {
  return FromWide(CP_ACP, text);
}

std::wstring AnsiToWide(const std::string& text) {
  return ToWide(CP_ACP, text);
}

std::string WideToAnsiShared(const std::wstring& text) {
  thread_local std::vector<char> scratch(512);
  if (text.empty())
    return std::string();
  int length = static_cast<int>(text.size());
  int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0,
                                   nullptr, nullptr);
  if (needed <= 0)
    return std::string();
  // One byte more than needed leaves room for the terminator written below.
  if (scratch.size() < static_cast<size_t>(needed) + 1)
    scratch.resize(static_cast<size_t>(needed) + 1);
  int written = WideCharToMultiByte(CP_ACP, 0, text.data(), length,
                                    scratch.data(), needed, nullptr, nullptr);
  if (written <= 0)
    return std::string();
  scratch[static_cast<size_t>(written)] = '\0';
  // The caller gets its own copy, because the next call on this thread overwrites the scratch
  // buffer.
  return std::string(scratch.data(), static_cast<size_t>(written));
}

std::string EscapeAnsiText(const std::wstring& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string ansi = WideToAnsi(text);
  std::string sort_form;
  sort_form.reserve(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    // The pair is copied whole: a trail byte of 0x61 would otherwise be upper-cased to 0x41 and
    // one of 0x5C doubled, each giving another character. A lead byte at the very end has no trail
    // and falls through to the last branch, which keeps it.
    if (c >= 0x81 && c <= 0xFE && i + 1 < ansi.size()) {
      // A double-byte character: its trail byte may look like a letter.
      sort_form += ansi.substr(i, 2);
      ++i;
    } else if (c == '\\') {
      // Doubling keeps a backslash followed by n in the name distinct from an escaped line feed.
      sort_form += "\\\\";
    } else if (c == '\n') {
      sort_form += "\\n";
    } else if (c == '\t') {
      sort_form += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      sort_form += "\\x";
      // High digit first: 0x1B gives the digits 1 and B.
      sort_form += kHex[c >> 4];
      sort_form += kHex[c & 0xF];
    } else {
      sort_form += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  return sort_form;
}
